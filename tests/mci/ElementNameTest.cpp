/*
 * Tests turning an element name into a file to read. resolveElementName classifies a name as a
 * local file or a UNC path and takes its extension in lower case. openElement then gives a reader
 * for a resolved name that reads, seeks and reports its size.
 */
#include "MciTestSupport.h"
#include "mci/Element.h"

using namespace mcitest;

namespace {

// expected is the status resolveElementName must return; unc and extension are compared only when
// that status is zero.
struct NameCase {
    std::string name;
    MCIERROR expected;
    bool unc;
    const char* extension;
};

}  // namespace

TEST(ElementName, Classifies) {
    const std::string wav = media("tone2s.wav");
    // A UNC name needs a host, a share and a file after it, but the file need not have an
    // extension. A name with a scheme, a lone dash or the root folder is refused as not found.
    const std::vector<NameCase> cases = {
        {wav, 0, false, "wav"},
        {"\\\\HOST\\SHARE\\dir\\Song.MP3", 0, true, "mp3"},
        {"\\\\HOST\\SHARE\\noext", 0, true, ""},
        {"\\\\HOST\\SHARE\\", MCIERR_FILE_NOT_FOUND, false, ""},
        {"\\\\HOST", MCIERR_FILE_NOT_FOUND, false, ""},
        {"\\\\\\SHARE\\a.mp3", MCIERR_FILE_NOT_FOUND, false, ""},
        {"", MCIERR_FILENAME_REQUIRED, false, ""},
        {"http://example.invalid/a.mp3", MCIERR_FILE_NOT_FOUND, false, ""},
        {"AV://lavfi:sine", MCIERR_FILE_NOT_FOUND, false, ""},
        {"-", MCIERR_FILE_NOT_FOUND, false, ""},
        {"/", MCIERR_FILE_NOT_FOUND, false, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        mci::ElementName out;
        EXPECT_EQ(mci::resolveElementName(c.name, out), c.expected);
        if (c.expected) continue;
        EXPECT_EQ(out.unc, c.unc);
        EXPECT_EQ(out.extension, c.extension);
    }
}

TEST(ElementName, ReadsALocalFile) {
    mci::ElementName name;
    ASSERT_EQ(mci::resolveElementName(media("tone2s.wav"), name), 0u);
    EXPECT_EQ(name.fileName, "tone2s.wav");
    MCIERROR error = 1;
    auto reader = mci::openElement(name, error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(error, 0u);
    char head[4];
    EXPECT_EQ(reader->read(head, 4), 4);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    EXPECT_GT(reader->size(), 300000);
    EXPECT_EQ(reader->seek(8), 8);
    EXPECT_EQ(reader->read(head, 4), 4);
    EXPECT_EQ(std::string(head, 4), "WAVE");
    // Seeking exactly to the size is allowed and returns that offset; a read from there gives zero
    // bytes.
    EXPECT_EQ(reader->seek(reader->size()), reader->size());
    EXPECT_EQ(reader->read(head, 4), 0);
}
