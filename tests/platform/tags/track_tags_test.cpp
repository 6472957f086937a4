// Tags written at test time into a silent MP3 made by ffmpeg: by TagLib itself for the Unicode
// encodings, byte by byte for the legacy ones (no current tagger writes GBK any more).
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TagTestFiles.h"
#include "platform/tags/TrackTags.h"

namespace fs = std::filesystem;

namespace {

using tagtest::readBytes;
using tagtest::writeBytes;

// Cuts text longer than width and fills shorter text with NUL bytes, so each ID3v1 field lands at
// its fixed offset whatever its content.
std::string padded(std::string text, size_t width) {
    text.resize(width, '\0');
    return text;
}

// Builds the 128-byte ID3v1 trailer: 3 bytes for "TAG", 30 each for title, artist and album, 4 for
// the year, 30 of empty comment and 1 genre byte.
std::string id3v1(const std::string& title, const std::string& artist, const std::string& album) {
    return "TAG" + padded(title, 30) + padded(artist, 30) + padded(album, 30) + "2003" +
           padded("", 30) + std::string(1, '\xFF');
}

// An ID3v2.3 tag of text frames, each given as its encoding byte and its text bytes.
std::string id3v23(const std::vector<std::pair<std::string, std::string>>& frames) {
    std::string body;
    for (const auto& [id, content] : frames) {
        const uint32_t n = content.size();
        // Each frame header is the 4-byte ID, then the content size as a plain big-endian count
        // (ID3v2.3 frame sizes are not synchsafe, unlike the tag size), then two zero flag bytes.
        body += id + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + std::string(2, '\0');
        body += content;
    }
    const uint32_t n = body.size();  // below 2^21, so each 7-bit group fits one byte
    // The tag header is "ID3", version 3, revision 0 and no flags, then the body size in four
    // 7-bit groups: a 300-byte body is written as 0, 0, 2, 44.
    return std::string("ID3\x03\x00\x00", 6) + char((n >> 21) & 0x7F) + char((n >> 14) & 0x7F) +
           char((n >> 7) & 0x7F) + char(n & 0x7F) + body;
}

// Encoding byte 0 declares ISO-8859-1 whatever bytes follow, and the GBK cases put GBK bytes
// behind it, so the reader has to tell the two apart itself.
std::string latin1Frame(const std::string& bytes) { return std::string(1, '\0') + bytes; }

class TrackTagsTest : public ::testing::Test {
  protected:
    // Encodes the 1.5 s silent clip once for the whole suite, in a directory named by process ID.
    // ffmpeg is told to write no ID3 tags, and the last check confirms it, so every tag a case
    // reads is one the case added.
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("vuro-tags-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        const fs::path mp3 = dir_ / "silence.mp3";
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 1.5 -c:a libmp3lame "
            "-b:a 64k -id3v2_version 0 -write_id3v1 0 '" +
            mp3.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        silence_ = readBytes(mp3);
        ASSERT_FALSE(silence_.empty());
        ASSERT_NE(silence_.substr(0, 3), "ID3");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // A copy of the silent MP3 under name, with prefix before and suffix after its frames.
    static fs::path track(const std::string& name, const std::string& prefix = {},
                          const std::string& suffix = {}) {
        const fs::path path = dir_ / name;
        // The prefix takes the place of an ID3v2 tag at the start of the file, and the suffix that
        // of an ID3v1 tag at its end.
        writeBytes(path, prefix + silence_ + suffix);
        return path;
    }

    // A copy tagged by TagLib with text frames in encoding, saved as ID3v2.version.
    static fs::path taggedByTagLib(const std::string& name, TagLib::String::Type encoding,
                                   TagLib::ID3v2::Version version) {
        const fs::path path = track(name);
        TagLib::MPEG::File file(path.c_str());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        const std::pair<const char*, const char*> texts[] = {
            {"TIT2", "七里香"}, {"TPE1", "周杰伦"}, {"TALB", "Grüße aus Köln"}};
        for (const auto& [id, text] : texts) {
            // The tag takes ownership of each frame added to it, so none is deleted here.
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
            frame->setText(TagLib::String(text, TagLib::String::UTF8));
            tag->addFrame(frame);
        }
        // StripOthers leaves only the ID3v2 tag in the saved file.
        EXPECT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, version));
        return path;
    }

    static fs::path dir_;
    static std::string silence_;
};

// Defined once here; SetUpTestSuite fills them before any test of the suite runs.
fs::path TrackTagsTest::dir_;
std::string TrackTagsTest::silence_;

}  // namespace

TEST_F(TrackTagsTest, ReadsUnicodeId3v2) {
    struct Case {
        const char* name;
        TagLib::String::Type encoding;
        TagLib::ID3v2::Version version;
        std::string titleOnDisk;  // proves the fixture holds the encoding it claims
    } cases[] = {
        {"utf8-v24.mp3", TagLib::String::UTF8, TagLib::ID3v2::v4, "七里香"},
        {"utf16-v23.mp3", TagLib::String::UTF16, TagLib::ID3v2::v3,
         std::string("\x03\x4E\xCC\x91\x99\x99", 6)},  // 七里香, UTF-16 big or little endian
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = taggedByTagLib(c.name, c.encoding, c.version);
        const std::string bytes = readBytes(path);
        std::string swapped = c.titleOnDisk;
        // Swapping each byte pair gives the other UTF-16 byte order, so the check holds whichever
        // order TagLib writes; for UTF-8 the unswapped text matches.
        for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        EXPECT_TRUE(bytes.find(c.titleOnDisk) != std::string::npos ||
                    bytes.find(swapped) != std::string::npos);

        const TrackTags tags = readTrackTags(path);
        EXPECT_EQ(tags.title, "七里香");
        EXPECT_EQ(tags.artist, "周杰伦");
        EXPECT_EQ(tags.album, "Grüße aus Köln");
        // The clip lasts 1.5 s; the tolerance leaves room for a length counted in whole MP3 frames
        // of 1152 samples, about 26 ms each at 44.1 kHz.
        EXPECT_NEAR(tags.lengthMs, 1500, 100);
    }
}

// The same undeclared single-byte text must come out as GBK in the Chinese cases and as Latin-1 in
// the European ones. The cut title is 1 + 4 × 6 + 5 = 30 bytes, and its lone last byte is dropped.
// In the last case the title comes from ID3v2 over "Other", while the artist, absent from ID3v2,
// comes from ID3v1.
TEST_F(TrackTagsTest, ReadsLegacyBytesAsGbkOrLatin1) {
    const std::string jay = "\xD6\xDC\xBD\xDC\xC2\xD7";        // 周杰伦 in GBK
    const std::string qilixiang = "\xC6\xDF\xC0\xEF\xCF\xE3";  // 七里香
    const std::string yehuimei = "\xD2\xB6\xBB\xDD\xC3\xC0";   // 叶惠美
    struct Texts {
        std::string title, artist, album;
    };
    struct Case {
        const char* name;
        std::string prefix, suffix;
        Texts expected;
    } cases[] = {
        {"gbk-id3v1.mp3", "", id3v1(qilixiang, jay, yehuimei), {"七里香", "周杰伦", "叶惠美"}},
        {"gbk-id3v2-latin1.mp3",
         id3v23({{"TIT2", latin1Frame(qilixiang)},
                 {"TPE1", latin1Frame(jay)},
                 {"TALB", latin1Frame(yehuimei)}}),
         "",
         {"七里香", "周杰伦", "叶惠美"}},
        // Thirty bytes, the last the first half of a character the field had no room for.
        {"gbk-id3v1-cut.mp3",
         "",
         id3v1("1" + qilixiang + qilixiang + qilixiang + qilixiang + "\xC4\xE3\xBA\xC3\xC4", jay,
               ""),
         {"1七里香七里香七里香七里香你好", "周杰伦", ""}},
        {"latin1-id3v2.mp3",
         id3v23({{"TIT2", latin1Frame("J\xF3ga")},
                 {"TPE1", latin1Frame("Bj\xF6rk")},
                 {"TALB", latin1Frame("Homogenic")}}),
         "",
         {"Jóga", "Björk", "Homogenic"}},
        {"latin1-id3v1.mp3",
         "",
         id3v1("Ol\xE9", "Sigur R\xF3s", "\xC1g\xE6tis byrjun"),
         {"Olé", "Sigur Rós", "Ágætis byrjun"}},
        {"id3v2-wins-over-id3v1.mp3",
         id3v23({{"TIT2", latin1Frame(qilixiang)}}),
         id3v1("Other", "Bj\xF6rk", ""),
         {"七里香", "Björk", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackTags tags = readTrackTags(track(c.name, c.prefix, c.suffix));
        EXPECT_EQ(tags.title, c.expected.title);
        EXPECT_EQ(tags.artist, c.expected.artist);
        EXPECT_EQ(tags.album, c.expected.album);
        EXPECT_NEAR(tags.lengthMs, 1500, 100);
    }
}

// Each case must fall back to the last path component as its title, with no artist or album. The
// cases are a file without tags, 5000 0xFF bytes then an ID3v2.4 header whose size bytes claim
// 2^28 − 1 bytes, a cut to 14 bytes that keeps the 10-byte header and only a frame ID, a
// directory, a named pipe, a missing file, a backslash path with a GBK name, and an empty path.
TEST_F(TrackTagsTest, NamesUntaggedAndUnreadableFilesByTheirFileName) {
    const fs::path untagged = track("Track 07 - 无题.mp3");
    const fs::path garbage = dir_ / "not audio.mp3";
    writeBytes(garbage, std::string(5000, '\xFF') + "ID3\x04\x00\x00\x7F\x7F\x7F\x7F");
    const fs::path truncatedTag = dir_ / "truncated tag.mp3";
    writeBytes(truncatedTag, id3v23({{"TIT2", latin1Frame("gone")}}).substr(0, 14));
    const fs::path folder = dir_ / "folder.mp3";
    fs::create_directories(folder);
    const fs::path fifo = dir_ / "pipe.mp3";
    // Opening a FIFO for reading blocks until a writer opens it, and no writer ever does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    struct Case {
        std::string path, title;
    } cases[] = {
        {untagged.string(), "Track 07 - 无题.mp3"},
        {garbage.string(), "not audio.mp3"},
        {truncatedTag.string(), "truncated tag.mp3"},
        {folder.string(), "folder.mp3"},
        {fifo.string(), "pipe.mp3"},
        {(dir_ / "missing.mp3").string(), "missing.mp3"},
        {"\\\\server\\music\\Jay\\\xC6\xDF\xC0\xEF\xCF\xE3.mp3", "七里香.mp3"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TrackTags tags = readTrackTags(c.path);
        EXPECT_EQ(tags.title, c.title);
        EXPECT_EQ(tags.artist, "");
        EXPECT_EQ(tags.album, "");
    }
    // Only the untagged file is real audio, so only its length is checked.
    EXPECT_NEAR(readTrackTags(untagged).lengthMs, 1500, 100);
}

// ffmpeg stores -metadata in a FLAC file as Vorbis comments, and the reader must take the same
// three fields from them.
TEST_F(TrackTagsTest, ReadsVorbisCommentsOfOtherFormats) {
    const fs::path flac = dir_ / "tagged.flac";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 2 -metadata title='吻别' "
        "-metadata artist='张学友' -metadata album='Café' '" +
        flac.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TrackTags tags = readTrackTags(flac);
    EXPECT_EQ(tags.title, "吻别");
    EXPECT_EQ(tags.artist, "张学友");
    EXPECT_EQ(tags.album, "Café");
    EXPECT_NEAR(tags.lengthMs, 2000, 50);
}
