// Track numbers, album artists, covers and RIFF INFO, over media made at test time: silence by
// sox and ffmpeg, covers painted by ffmpeg, tags written by TagLib or, for the bytes no current
// tagger writes (GBK in RIFF INFO), byte by byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "TagTestFiles.h"
#include "platform/tags/TrackTags.h"

namespace fs = std::filesystem;

namespace {

using tagtest::readBytes;
using tagtest::writeBytes;

// std::system gives the shell's status, zero when the command succeeded. A failure prints the
// command text.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Little-endian, as RIFF sizes are stored: 13 becomes the bytes 0D 00 00 00. The top byte needs no
// mask after a 24-bit shift.
std::string le32(uint32_t n) {
    return {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
}

// A WAV file with a LIST INFO chunk of the given fields (id, bytes) after its sound.
std::string withInfo(const std::string& wav,
                     const std::vector<std::pair<std::string, std::string>>& fields) {
    // The LIST body starts with its INFO form type, which counts toward the LIST size.
    std::string list = "INFO";
    for (const auto& [id, bytes] : fields) {
        // Values are stored null-terminated, and the size includes the terminator: "4" is stored
        // as 2 bytes.
        std::string value = bytes + '\0';
        list += id + le32(value.size()) + value;
        // Chunks start on even offsets, so an odd size gets one pad byte that its size doesn't
        // count. "First Record" plus its terminator is 13 bytes, then a pad.
        if (value.size() % 2) list += '\0';
    }
    // The LIST chunk goes after the WAV's existing chunks.
    std::string out = wav + "LIST" + le32(list.size()) + list;
    // Bytes 4 to 7 hold the RIFF size, which excludes the "RIFF" id and the size field itself,
    // hence minus 8. Rewriting it brings the appended chunk inside the file.
    out.replace(4, 4, le32(out.size() - 8));
    return out;
}

// Bytes this process has read through system calls so far.
long long bytesReadSoFar() {
    // Linux only. The rchar line counts bytes handed back by read calls, page-cache hits included.
    // Returns -1 if no rchar line is read, which the gigabyte test treats as fatal.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// Media is made once per suite in a per-process temporary folder, and tests copy or rewrite it
// under new names. Each test gets its own covers folder named after the test, and that folder is
// absent when the test starts.
class TagFixtures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test runs that happen at the same time apart.
        dir_ = fs::temp_directory_path() / ("vuro-tag-fixtures-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // d opens a single quote around the path, and each command closes it after the file name,
        // so the shell sees one argument.
        const std::string d = "'" + dir_.string() + "/";
        // The sox null input gives half a second of 8 kHz mono 16-bit silence for infoWav to
        // extend.
        run("sox -n -r 8000 -c 1 -b 16 " + d + "silence.wav' trim 0 0.5");
        // Writes neither an ID3v2 nor an ID3v1 tag, so taggedMp3 starts from bare audio frames.
        run("ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.5 -c:a libmp3lame "
            "-id3v2_version 0 -write_id3v1 0 " +
            d + "silence.mp3'");
        run("ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.5 " + d +
            "silence.flac'");
        // Tiny solid images give real PNG and JPEG bytes that differ from each other, so a test
        // can tell which picture a cover file holds.
        run("ffmpeg -v error -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 " + d + "front.png'");
        run("ffmpeg -v error -y -f lavfi -i color=c=blue:s=16x16 -frames:v 1 " + d + "back.jpg'");
        png_ = readBytes(dir_ / "front.png");
        jpeg_ = readBytes(dir_ / "back.jpg");
        // Fails suite setup at once if the tools wrote anything other than PNG and JPEG data.
        ASSERT_TRUE(png_.starts_with("\x89PNG"));
        ASSERT_TRUE(jpeg_.starts_with("\xFF\xD8"));
    }
    // Also removes every test's covers folder, since each lives under dir_.
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        // Removed before each test, so a cover found there was written by that test, into a folder
        // that didn't exist beforehand.
        covers_ =
            dir_ / ("covers-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(covers_);
    }

    // Overwriting lets a name be made again from fresh, untagged media.
    static fs::path copyOf(const std::string& source, const std::string& name) {
        const fs::path path = dir_ / name;
        fs::copy_file(dir_ / source, path, fs::copy_options::overwrite_existing);
        return path;
    }

    static fs::path infoWav(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& fields) {
        const fs::path path = dir_ / name;
        // Reads the shared silence each time, so fields never pile up across calls.
        writeBytes(path, withInfo(readBytes(dir_ / "silence.wav"), fields));
        return path;
    }

    // An MP3 whose ID3v2.4 tag holds text frames and pictures (type, bytes) in that order.
    static fs::path taggedMp3(
        const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts,
        const std::vector<std::pair<TagLib::ID3v2::AttachedPictureFrame::Type, std::string>>&
            pictures) {
        const fs::path path = copyOf("silence.mp3", name);
        TagLib::MPEG::File file(path.c_str());
        // true makes TagLib create the ID3v2 tag, since the copy has none.
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        for (const auto& [id, text] : texts) {
            // The id must be a four-character frame id such as TIT2. The tag takes ownership of
            // each added frame.
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id.c_str()),
                                                                     TagLib::String::UTF8);
            frame->setText(TagLib::String(text, TagLib::String::UTF8));
            tag->addFrame(frame);
        }
        for (const auto& [type, bytes] : pictures) {
            auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
            frame->setType(type);
            frame->setMimeType("image/png");  // as careless taggers write it; the bytes decide
            frame->setPicture(TagLib::ByteVector(bytes.data(), bytes.size()));
            tag->addFrame(frame);
        }
        // Saves only the ID3v2 tag and strips any other tag types from the file.
        EXPECT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers));
        return path;
    }

    // Adds the given Vorbis comment fields and always exactly one front cover, labelled
    // image/jpeg.
    static fs::path taggedFlac(const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::string& picture) {
        const fs::path path = copyOf("silence.flac", name);
        TagLib::FLAC::File file(path.c_str());
        TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
        for (const auto& [key, value] : fields)
            comment->addField(key, TagLib::String(value, TagLib::String::UTF8));
        auto* front = new TagLib::FLAC::Picture;
        front->setType(TagLib::FLAC::Picture::FrontCover);
        front->setMimeType("image/jpeg");
        front->setData(TagLib::ByteVector(picture.data(), picture.size()));
        // The file takes ownership of the picture.
        file.addPicture(front);
        EXPECT_TRUE(file.save());
        return path;
    }

    // Set in SetUpTestSuite and shared by every test of the suite. covers_ is per test.
    static fs::path dir_;
    static std::string png_, jpeg_;
    fs::path covers_;
};

// Out-of-class definitions that the static members need.
fs::path TagFixtures::dir_;
std::string TagFixtures::png_, TagFixtures::jpeg_;

using Picture = TagLib::ID3v2::AttachedPictureFrame;

}  // namespace

TEST_F(TagFixtures, ReadsTheFieldsOfEachKindOfTag) {
    const std::string jay = "\xD6\xDC\xBD\xDC\xC2\xD7";        // 周杰伦 in GBK
    const std::string qilixiang = "\xC6\xDF\xC0\xEF\xCF\xE3";  // 七里香
    const std::string yehuimei = "\xD2\xB6\xBB\xDD\xC3\xC0";   // 叶惠美
    struct Case {
        const char* name;
        // Builds the file when the loop reaches the case, after SetUp has cleared covers_, and
        // returns its path.
        std::function<fs::path()> make;
        std::string title, artist, album, albumArtist;
        int trackNumber;
        const std::string* cover;  // the picture the cover file must hold, or none
        // The extension expected on the cover file. It follows the picture bytes, not the label
        // the frame gives them.
        const char* coverExtension;
    } cases[] = {
        {"ascii-info.wav",
         [] {
             // INFO has no album-artist field, so that stays empty. IPRT supplies the track number
             // 4.
             return infoWav("ascii-info.wav", {{"INAM", "Plain Title"},
                                               {"IART", "Some Band"},
                                               {"IPRD", "First Record"},
                                               {"IPRT", "4"}});
         },
         "Plain Title", "Some Band", "First Record", "", 4, nullptr, ""},
        {"gbk-info.wav",
         [&] {
             // GBK bytes in RIFF INFO are expected back as UTF-8 through the legacy decoding.
             return infoWav("gbk-info.wav",
                            {{"INAM", qilixiang}, {"IART", jay}, {"IPRD", yehuimei}});
         },
         "七里香", "周杰伦", "叶惠美", "", 0, nullptr, ""},
        {"utf8-info.wav",
         [] {
             return infoWav("utf8-info.wav", {{"INAM", "Grüße"}, {"IART", "Köln"}});
         },
         "Grüße", "Köln", "", "", 0, nullptr, ""},
        {"latin1-info.wav",
         [] {
             // Lone Latin-1 bytes inside words, expected back as accented letters.
             return infoWav("latin1-info.wav", {{"INAM", "J\xF3ga"}, {"IART", "Bj\xF6rk"}});
         },
         "Jóga", "Björk", "", "", 0, nullptr, ""},
        {"cover-front-wins.mp3",
         [&] {
             // TRCK "3/12" gives track 3. The front cover wins although the back cover comes
             // first.
             return taggedMp3("cover-front-wins.mp3",
                              {{"TIT2", "晴天"},
                               {"TPE1", "周杰伦"},
                               {"TPE2", "Various Artists"},
                               {"TRCK", "3/12"}},
                              {{Picture::BackCover, jpeg_}, {Picture::FrontCover, png_}});
         },
         "晴天", "周杰伦", "", "Various Artists", 3, &png_, ".png"},
        {"cover-only-other.mp3",
         [&] {
             // With no front cover the other picture is used. Its bytes are JPEG while the frame
             // says image/png, so the file ends in .jpg.
             return taggedMp3("cover-only-other.mp3", {{"TIT2", "Other"}},
                              {{Picture::Other, jpeg_}});
         },
         "Other", "", "", "", 0, &jpeg_, ".jpg"},
        {"cover-not-a-picture.mp3",
         [] {
             // A picture frame whose bytes are no image yields no cover at all.
             return taggedMp3("cover-not-a-picture.mp3", {{"TIT2", "Text"}},
                              {{Picture::FrontCover, "<html>not a picture</html>"}});
         },
         "Text", "", "", "", 0, nullptr, ""},
        {"flac-cover.flac",
         [&] {
             // Vorbis comment fields map to the same TrackTags members as ID3 frames.
             return taggedFlac("flac-cover.flac",
                               {{"TITLE", "吻别"}, {"ALBUMARTIST", "张学友"}, {"TRACKNUMBER", "7"}},
                               jpeg_);
         },
         "吻别", "", "", "张学友", 7, &jpeg_, ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.make();
        // Giving the covers folder lets readTrackTags write the chosen picture there as a file.
        const TrackTags tags = readTrackTags(path, covers_.string());
        EXPECT_EQ(tags.title, c.title);
        EXPECT_EQ(tags.artist, c.artist);
        EXPECT_EQ(tags.album, c.album);
        EXPECT_EQ(tags.albumArtist, c.albumArtist);
        EXPECT_EQ(tags.trackNumber, c.trackNumber);
        // A fatal check, because the lines below dereference tags.cover.
        ASSERT_EQ(tags.cover != nullptr, c.cover != nullptr);
        if (!c.cover) continue;
        const fs::path cover = tags.cover->path();
        // The cover lands directly in the folder given, with the bytes of the chosen picture
        // unchanged.
        EXPECT_EQ(cover.parent_path(), covers_);
        EXPECT_EQ(cover.extension(), c.coverExtension);
        EXPECT_EQ(readBytes(cover), *c.cover);
    }
}

TEST_F(TagFixtures, WithoutAFolderNoCoverIsWritten) {
    const fs::path mp3 = taggedMp3("no-folder.mp3", {}, {{Picture::FrontCover, png_}});
    // With no folder argument, the picture is not written and cover stays null.
    EXPECT_EQ(readTrackTags(mp3).cover, nullptr);
}

// Each read writes a cover file of its own. The file lasts while any TrackTags value still holds
// that cover, as with shared ownership: first and copy share it, and it goes only once copy is
// reassigned.
TEST_F(TagFixtures, ACoverFileGoesWithTheLastTagsThatShowIt) {
    const fs::path mp3 = taggedMp3("lifetime.mp3", {}, {{Picture::FrontCover, png_}});
    TrackTags first = readTrackTags(mp3, covers_.string());
    TrackTags second = readTrackTags(mp3, covers_.string());
    ASSERT_TRUE(first.cover && second.cover);
    const fs::path firstFile = first.cover->path();
    EXPECT_NE(firstFile, second.cover->path()) << "a new track's cover has a new address";
    TrackTags copy = first;
    first = TrackTags{};
    EXPECT_TRUE(fs::exists(firstFile)) << "a copy still shows it";
    copy = second;
    EXPECT_FALSE(fs::exists(firstFile));
    EXPECT_TRUE(fs::exists(second.cover->path()));
}

TEST_F(TagFixtures, CoversOfPlayersThatHaveGoneAreRemoved) {
    // The first cover this process writes tidies the folder: a file of a process that has ended
    // goes, one of a running process (this one's parent) stays.
    const pid_t child = fork();
    // The child ends at once, and waitpid reaps it, so its pid names a process that has ended.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    fs::create_directories(covers_);
    // Named in the cover-<pid>-<n> form that the tidying looks for, with the ended child's pid.
    const fs::path orphan = covers_ / ("cover-" + std::to_string(child) + "-1.jpg");
    // The parent of this test process is still running, so its file must stay.
    const fs::path living = covers_ / ("cover-" + std::to_string(getppid()) + "-1.jpg");
    // A file not in that form is never touched.
    const fs::path other = covers_ / "notes.txt";
    for (const fs::path& p : {orphan, living, other}) writeBytes(p, "x");
    const fs::path mp3 = taggedMp3("tidy.mp3", {}, {{Picture::FrontCover, png_}});
    const TrackTags tags = readTrackTags(mp3, covers_.string());
    ASSERT_TRUE(tags.cover);
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(living));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(TagFixtures, AGigabyteOfZerosIsReadOnlyUpToTheBound) {
    // Without a bound TagLib searches the whole file for a first frame, block by block.
    const fs::path zeros = dir_ / "zeros.mp3";
    { std::ofstream(zeros, std::ios::binary).close(); }
    // A gigabyte of zeros with no frame or tag in it.
    fs::resize_file(zeros, 1LL << 30);  // reads as zeros
    const long long before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    const TrackTags tags = readTrackTags(zeros.string(), covers_.string());
    // This process's read count across the single call, so setup reads are left out.
    const long long read = bytesReadSoFar() - before;
    // With no tags found, the title falls back to the file name.
    EXPECT_EQ(tags.title, "zeros.mp3");
    EXPECT_EQ(tags.cover, nullptr);
    // The bytes read must stay within twice kTagReadBudget, far below the file's gigabyte.
    EXPECT_LE(read, 2 * kTagReadBudget) << "read " << read << " bytes";
    fs::remove(zeros);
}
