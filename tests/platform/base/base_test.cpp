// The rules every layer shares: comparisons of names and keys, and the base folders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/Text.h"
#include "platform/base/XdgFolders.h"

namespace {

// Only ASCII letters fold. "[MCI]" matches "[mci]" because brackets compare as equal bytes, and
// "@" and "`" stay different though they differ by 0x20 like a letter pair. The non-ASCII pair
// also stays different.
TEST(Text, CaseIsIgnoredForAsciiLettersOnly) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"MPEGVideo", "mpegvideo", true},
        {"mp3", "MP3", true},
        {"mp3", "mp3 ", false},
        {"", "", true},
        {"a", "", false},
        {"\xC3\x89", "\xC3\xA9", false},
        {"[MCI]", "[mci]", true},
        {"@", "`", false},
        {"Z", "z", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
    // lowerAscii lowers ASCII letters and keeps bytes from 0x80 up unchanged.
    EXPECT_EQ(lowerAscii("MIXED Case \xC3\x89"), "mixed case \xC3\x89");
}

TEST(Text, ControlCharactersAreFound) {
    EXPECT_FALSE(hasControlCharacters("MYMPGFILE$"));
    // Bytes from 0x80 up, whether in UTF-8 text or alone, are not control characters.
    EXPECT_FALSE(hasControlCharacters("歌曲 \xFF"));
    for (const char* bad : {"a\nb", "a\rb", "\t", "x\x7F"}) {
        EXPECT_TRUE(hasControlCharacters(bad)) << static_cast<int>(bad[1]);
    }
    // The explicit length keeps the embedded NUL inside the view, and it counts as a control
    // character.
    EXPECT_TRUE(hasControlCharacters(std::string_view("a\0b", 3)));
}

// A relative value is not a base folder: the default under the home folder counts instead.
TEST(XdgFolders, RelativeValuesAreIgnored) {
    ::setenv("HOME", "/home/tester", 1);
    const struct {
        const char* value;
        const char* data;
        const char* config;
    } cases[] = {
        {"/x/y", "/x/y", "/x/y"},
        {"relative/path", "/home/tester/.local/share", "/home/tester/.config"},
        {"", "/home/tester/.local/share", "/home/tester/.config"},
    };
    // Both variables get the same value in each case. An absolute path is taken as it is; a
    // relative or empty one falls back under HOME.
    for (const auto& c : cases) {
        ::setenv("XDG_DATA_HOME", c.value, 1);
        ::setenv("XDG_CONFIG_HOME", c.value, 1);
        EXPECT_EQ(xdgDataHome(), c.data) << c.value;
        EXPECT_EQ(xdgConfigHome(), c.config) << c.value;
    }
    ::setenv("XDG_DATA_HOME", "/d", 1);
    ::setenv("XDG_DATA_DIRS", "/a:relative::/b", 1);
    // The data home comes first, then the absolute entries of XDG_DATA_DIRS in order; "relative"
    // and the empty entry between the two colons are dropped.
    EXPECT_EQ(xdgDataFolders(), (std::vector<std::string>{"/d", "/a", "/b"}));
    ::unsetenv("XDG_DATA_DIRS");
    // With XDG_DATA_DIRS unset, the two standard defaults follow the data home.
    EXPECT_EQ(xdgDataFolders(), (std::vector<std::string>{"/d", "/usr/local/share", "/usr/share"}));
}

}  // namespace
