/*
 * Checks the in-memory profile functions. findValue looks up a key in a section. withValue,
 * withoutKey and withoutSection return edited copies of the text. The isWritable checks decide
 * which names and values can be written without breaking the line structure. The read cases form
 * one table run in a single loop; the edits are checked against whole output strings.
 */
#include <gtest/gtest.h>

#include "platform/profile/ProfileText.h"

using namespace profile;

namespace {

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

// The table expects the following. Section and key names match regardless of case and surrounding
// blanks. One pair of matching quotes is removed. Only the first '=' splits the line. The first
// match wins across repeated keys and repeated sections. A leading UTF-8 BOM is ignored. A key
// before any section belongs to none. A last line without a line end still counts.
const ReadCase kReads[] = {
    {"[mci extensions]\nmp3=MPEGVideo\n", "mci extensions", "mp3", "MPEGVideo"},
    {"[MCI Extensions]\r\nMP3=MPEGVideo\r\n", "mci extensions", "mp3", "MPEGVideo"},
    {"  [ mci ]  \n  waveaudio  =  mciwave.drv  \n", "mci", "WaveAudio", "mciwave.drv"},
    {"[a]\nk=\"quoted value\"\n", "a", "k", "quoted value"},
    {"[a]\nk='single'\n", "a", "k", "single"},
    {"[a]\nk=\"unbalanced\n", "a", "k", "\"unbalanced"},
    {"[a]\nk=x=y\n", "a", "k", "x=y"},
    {"[a]\nk=\n", "a", "k", ""},
    {"[a]\n;k=commented\n", "a", "k", std::nullopt},
    {"[a]\nk=first\nk=second\n", "a", "k", "first"},
    {"[a]\nk=one\n[a]\nk=two\n", "a", "k", "one"},
    {"[b]\nk=other\n[a]\nj=1\n", "a", "k", std::nullopt},
    {"[a]\nk=last", "a", "k", "last"},
    {"\xEF\xBB\xBF[a]\nk=bom\n", "a", "k", "bom"},
    {"k=outside\n[a]\n", "a", "k", std::nullopt},
    {"", "a", "k", std::nullopt},
};

}  // namespace

TEST(ProfileText, Reads) {
    for (const ReadCase& c : kReads) {
        EXPECT_EQ(findValue(c.text, c.section, c.key), c.expected) << c.text;
    }
}

// Only the key's line changes: it loses its indentation and inner spaces and takes the requested
// spelling. The CRLF ends, the comment, the blank line and the unterminated last line all stay.
TEST(ProfileText, ReplacesOnlyTheKeyLine) {
    const std::string before =
        "; my settings\r\n[mci extensions]\r\nmid=Sequencer\r\n  MP3 = Old\r\n\r\n[other]\r\nx=1";
    EXPECT_EQ(withValue(before, "MCI Extensions", "mp3", "MPEGVideo"),
              "; my settings\r\n[mci extensions]\r\nmid=Sequencer\r\nmp3=MPEGVideo\r\n\r\n"
              "[other]\r\nx=1");
}

// A new key goes right after the section's last non-blank line, before any blank lines. A missing
// final line end is added, using the text's own line end, which is CRLF in the third case.
TEST(ProfileText, AddsKeyAfterTheSectionsLastLine) {
    EXPECT_EQ(withValue("[a]\nx=1\n\n\n[b]\ny=2\n", "A", "k", "v"),
              "[a]\nx=1\nk=v\n\n\n[b]\ny=2\n");
    EXPECT_EQ(withValue("[a]\nx=1", "a", "k", "v"), "[a]\nx=1\nk=v\n");
    EXPECT_EQ(withValue("[a]\r\n", "a", "k", "v"), "[a]\r\nk=v\r\n");
}

// An empty text or one holding only a comment gets the new section at its end; the line end again
// follows the text.
TEST(ProfileText, AddsSectionAtTheEnd) {
    EXPECT_EQ(withValue("", "mci", "MPEGVideo", "mciqtz.drv"), "[mci]\nMPEGVideo=mciqtz.drv\n");
    EXPECT_EQ(withValue("[a]\r\nx=1", "b", "k", "v"), "[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
    EXPECT_EQ(withValue("; only a comment\n", "b", "k", "v"), "; only a comment\n[b]\nk=v\n");
}

TEST(ProfileText, WritingTwiceGivesTheSameText) {
    std::string once = withValue("[a]\nx=1\n", "s", "k", "v");
    EXPECT_EQ(withValue(once, "s", "k", "v"), once);
}

// Deleting a key that is not there leaves the text unchanged. Deleting a section also removes the
// blank line that trails it.
TEST(ProfileText, Deletes) {
    EXPECT_EQ(withoutKey("[a]\nk=1\nj=2\n[b]\nk=3\n", "b", "k"), "[a]\nk=1\nj=2\n[b]\n");
    EXPECT_EQ(withoutKey("[a]\nj=2\n", "a", "k"), "[a]\nj=2\n");
    EXPECT_EQ(withoutSection("[a]\nk=1\n\n[b]\nk=3\n", "A"), "[b]\nk=3\n");
}

TEST(ProfileText, RefusesNamesThatWouldBreakLines) {
    EXPECT_TRUE(isWritableKey("mp3"));
    EXPECT_FALSE(isWritableKey(""));
    EXPECT_FALSE(isWritableKey("a=b"));
    EXPECT_FALSE(isWritableKey("a\nb"));
    EXPECT_FALSE(isWritableKey("[x"));
    EXPECT_FALSE(isWritableKey(";x"));
    EXPECT_FALSE(isWritableSection("a]b"));
    EXPECT_FALSE(isWritableSection(" "));
    EXPECT_TRUE(isWritableValue("a=b ; c"));
    EXPECT_FALSE(isWritableValue("a\r\nb"));
}
