// One table of names for every layer that meets a UNC name: the exchange (a peer's answer), the
// media layer, the MCI library (an element name) and the SMB reader. Each must take the same
// names as UNC and refuse the same ones; a refused name that begins with "\\" is never opened as a
// local file, even where a file of that relative name exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mci/Element.h"
#include "mci/smb/SmbReader.h"
#include "media/ElementNames.h"
#include "platform/base/UncPath.h"
#include "player/ExchangeRules.h"

namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    bool unc;  // a UNC file name every layer takes; false: every layer refuses it as UNC
};

const NameCase kNames[] = {
    {R"(\\HOST\SHARE\a.mp3)", true},
    {R"(\\PC1\MYMPGFILE$\dir\Song.MP3)", true},
    {R"(\\host/share/f.mp3)", true},  // "/" separates as on Windows
    {R"(\\host\share/a/b.mp3)", true},
    {R"(\\192.168.1.5\My Share\x#1 @home.mp3)", true},
    {R"(\\电脑\共享\歌.mp3)", true},
    {R"(\\h\s\100% what?.mp3)", true},
    {"", false},
    {R"(\\)", false},
    {R"(\\host)", false},
    {R"(\\host\share)", false},
    {R"(\\host\share\)", false},
    {R"(\\host/share/)", false},
    {R"(\\host\share\a\)", false},
    {R"(\\host\share\a\\b.mp3)", false},
    {R"(\\host\\share\a.mp3)", false},
    {R"(\\\host\share\a.mp3)", false},
    {R"(\\/host/share/a.mp3)", false},
    {R"(\host\share\a.mp3)", false},
    {R"(\\host\share\..\a.mp3)", false},
    {R"(\\host/share/../a.mp3)", false},
    {R"(\\host\share\.\a.mp3)", false},
    {R"(\\host\share\a\..)", false},
    {R"(\\user@host\share\a.mp3)", false},
    {R"(\\host:139\share\a.mp3)", false},
    {R"(\\host%2f\share\a.mp3)", false},
    {R"(\\?\UNC\host\share\a.mp3)", false},
    {R"(\\.\pipe\a)", false},
    {R"(\\-host\share\a.mp3)", false},
    {R"(\\host\sh:are\a.mp3)", false},
    {R"(\\host\sh?are\a.mp3)", false},
    {"\\\\host\\share\\a\nb.mp3", false},
    {"\\\\host\\share\\a\tb.mp3", false},
    {"smb://host/share/a.mp3", false},
    {"//host/share/a.mp3", false},
    {"C:\\Music\\a.mp3", false},
    {"/home/u/a.mp3", false},
    {"-\\\\host\\share\\a.mp3", false},
};

// Puts a regular file at `name`, relative to the working folder, where the file system allows.
void plantLocalFile(const std::string& name) {
    std::error_code ignored;
    const fs::path path(name);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    std::ofstream(path) << "not a share";
}

class UncNames : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vuro-unc-names-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    fs::path folder_;
    fs::path previous_;
};

TEST_F(UncNames, EveryLayerTakesAndRefusesTheSameNames) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        if (meantAsUnc(name)) plantLocalFile(name);
        EXPECT_EQ(parseUnc(name).has_value(), c.unc);
        EXPECT_EQ(isUncElementName(name), c.unc);
        EXPECT_EQ(isAcceptableAnswer(name), c.unc);
        EXPECT_EQ(uncToSmbUrl(name).empty(), !c.unc);
        mci::ElementName element;
        const MCIERROR error = mci::resolveElementName(name, element);
        EXPECT_EQ(error == 0 && element.unc, c.unc);
        if (meantAsUnc(name) && !c.unc) {
            EXPECT_NE(error, 0u) << "opened as a local path";
        }
    }
}

TEST(UncNamesMci, NamesTheFileAndItsExtensionWhicheverTheSeparator) {
    const struct {
        const char* name;
        const char* fileName;
        const char* extension;
    } cases[] = {
        {R"(\\h\s\dir\Song.MP3)", "Song.MP3", "mp3"},
        {R"(\\h/s/dir/Song.Mp3)", "Song.Mp3", "mp3"},
        {R"(\\h\s\dir/sub\noext)", "noext", ""},
    };
    for (const auto& c : cases) {
        mci::ElementName element;
        ASSERT_EQ(mci::resolveElementName(c.name, element), 0u) << c.name;
        EXPECT_EQ(element.fileName, c.fileName) << c.name;
        EXPECT_EQ(element.extension, c.extension) << c.name;
        EXPECT_EQ(element.path, c.name);
    }
}

}  // namespace
