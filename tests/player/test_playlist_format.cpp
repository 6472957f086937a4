// The playlist file format on real files in temporary folders: the accepted and written forms,
// byte-exact round trips, the extension test, the error texts and the safe replacement.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "FileSizeLimit.h"
#include "player/PlaylistFormat.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace {

// Makes a fresh folder from the pattern with mkdtemp and removes it with all its contents on
// destruction, ignoring errors. mkdtemp fills in the X's in place, so the pattern must be a
// writable buffer.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vuro-playlist-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Joins with "/" into a plain string, so expected error texts can be built from exactly this
    // path.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // Sorted so comparisons do not depend on directory order; dot files are listed too.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(path_)) all.push_back(e.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    }

  private:
    std::string path_;
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Writes exactly bytes.size() bytes, so embedded NULs reach the file.
void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names a user may have: Chinese in UTF-8, Chinese in GBK (not UTF-8), stray high bytes,
// blanks at both ends, an empty line, a path from a peer.
const PlaylistEntries kAwkwardNames = {
    "/home/user/音乐/月亮代表我的心.mp3",
    "/m/\xD4\xC2\xC1\xC1.mp3",
    "/m/\xff\xfe\x80.mp3",
    " spaced name .mp3 ",
    "",
    "\\\\HOST\\MYMPGFILE$\\a.mp3",
};

// CR, LF and CR LF each end a line, LF CR counts as two ends, and a last line without an end still
// counts. A final end adds no empty entry. The first NUL stops parsing: text before it on that
// line is kept if not empty, and everything after it is dropped. Bytes are kept as they are, with
// no trimming, comment handling or encoding check.
TEST(PlaylistFormat, AcceptedForms) {
    struct Case {
        const char* what;
        std::string_view bytes;
        PlaylistEntries entries;
    };
    // The sv literals keep their embedded NULs; a plain char pointer would stop at the first one.
    const Case cases[] = {
        {"an empty file", ""sv, {}},
        {"CR LF", "a\r\nb\r\n"sv, {"a", "b"}},
        {"LF only", "a\nb\n"sv, {"a", "b"}},
        {"CR only", "a\rb\r"sv, {"a", "b"}},
        {"mixed ends", "a\rb\nc\r\nd"sv, {"a", "b", "c", "d"}},
        {"a last line without an end", "a\r\nb"sv, {"a", "b"}},
        {"LF CR is two ends", "a\n\rb"sv, {"a", "", "b"}},
        {"ending in LF CR", "a\n\r"sv, {"a", ""}},
        {"an empty line in the middle", "a\r\n\r\nb\r\n"sv, {"a", "", "b"}},
        {"one line end", "\r\n"sv, {""}},
        {"two CRs", "\r\r"sv, {"", ""}},
        {"a NUL cuts a line", "ab\0cd\r\nef"sv, {"ab"}},
        {"a NUL after a line end", "a\r\n\0b\r\n"sv, {"a"}},
        {"a NUL first", "\0a\r\n"sv, {}},
        {"a NUL between CR and LF", "a\r\0\nb"sv, {"a"}},
        {"blanks, comment signs, relative names",
         " a \t\r\n# c\r\n..\\x\r\n"sv,
         {" a \t", "# c", "..\\x"}},
        {"a byte-order mark and bytes that are not UTF-8",
         "\xEF\xBB\xBF/m/\xB2\xE2.mp3\r\n\xff\r\n"sv,
         {"\xEF\xBB\xBF/m/\xB2\xE2.mp3", "\xff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parsePlaylist(c.bytes), c.entries);
    }
}

// Each entry is written followed by CR LF, an empty list gives no bytes, and an empty entry gives
// a bare CR LF.
TEST(PlaylistFormat, WrittenForm) {
    struct Case {
        PlaylistEntries entries;
        std::string_view bytes;
    };
    const Case cases[] = {
        {{}, ""sv},
        {{"a", "b"}, "a\r\nb\r\n"sv},
        {{""}, "\r\n"sv},
        {{"", "x y"}, "\r\nx y\r\n"sv},
    };
    for (const Case& c : cases) EXPECT_EQ(formatPlaylist(c.entries), c.bytes);
}

// writePlaylistFile returns an empty optional on success and an error text otherwise. Every name
// must come back byte for byte, including the empty one.
TEST(PlaylistFormat, AwkwardNamesSurviveAFileRoundTrip) {
    TempDir dir;
    const std::string file = dir / "列表.VPL";
    ASSERT_FALSE(writePlaylistFile(file, kAwkwardNames));
    std::string expected;
    for (const auto& name : kAwkwardNames) expected += name + "\r\n";
    EXPECT_EQ(readBytes(file), expected);
    const PlaylistRead read = readPlaylistFile(file);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.entries, kAwkwardNames);
}

// The extension runs from the last dot of the last path part. Slash, backslash and colon all end a
// part, so "a.b:VPL" has none. Only an exact ".VPL" marks a playlist: a different case, a later
// extension or a trailing blank does not.
TEST(PlaylistFormat, OnlyTheExactUpperCaseExtensionIsAPlaylist) {
    struct Case {
        const char* path;
        const char* extension;
        bool playlist;
    };
    const Case cases[] = {
        {"/p/list.VPL", ".VPL", true},
        {"/p/.VPL", ".VPL", true},
        {"/p/list.vpl", ".vpl", false},
        {"/p/list.Vpl", ".Vpl", false},
        {"/p/list.VPL.bak", ".bak", false},
        {"/p/dir.VPL/list", "", false},
        {"/p/list", "", false},
        {"C:\\p.x\\list", "", false},
        {"/p/a.b:VPL", "", false},
        {"/p/a:b.VPL", ".VPL", true},
        {"/p/list.VPL ", ".VPL ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileExtension(c.path), c.extension);
        EXPECT_EQ(isPlaylistFileName(c.path), c.playlist);
    }
}

// Each save replaces the whole content, and an empty list leaves a zero-byte file. No temporary
// file remains beside it, and reading an empty file is not an error.
TEST(PlaylistFormat, SavingReplacesTheFileAndLeavesNothingBeside) {
    TempDir dir;
    const std::string file = dir / "mine.VPL";
    ASSERT_FALSE(writePlaylistFile(file, {"/m/a.mp3", "/m/b.mp3"}));
    EXPECT_EQ(readBytes(file), "/m/a.mp3\r\n/m/b.mp3\r\n");
    ASSERT_FALSE(writePlaylistFile(file, {"/m/c.mp3"}));
    EXPECT_EQ(readBytes(file), "/m/c.mp3\r\n");
    ASSERT_FALSE(writePlaylistFile(file, {}));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"mine.VPL"});
    const PlaylistRead empty = readPlaylistFile(file);
    EXPECT_FALSE(empty.error);
    EXPECT_TRUE(empty.entries.empty());
}

// A save killed before its rename leaves its temporary file; the next save in that folder takes
// it away, but never one of a save still under way in a running process, nor anything else.
TEST(PlaylistFormat, TheNextSaveRemovesTemporaryFilesOfSavesThatDidNotFinish) {
    TempDir dir;
    // The forked child has exited and been reaped, so its pid names a process that no longer runs.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string goneName = ".vuro-" + std::to_string(gone) + "-0.tmp";
    // getppid() names the running parent process. Its fresh temporary file is kept, but its
    // hour-old one is removed.
    const std::string runningName = ".vuro-" + std::to_string(getppid()) + "-3.tmp";
    const std::string oldName = ".vuro-" + std::to_string(getppid()) + "-4.tmp";
    const std::vector<std::string> keep = {".vuro-notes.tmp", ".vuro-12-x.tmp", "a.VPL.tmp",
                                           runningName};
    for (const std::string& name : keep) writeBytes(dir / name, "kept");
    writeBytes(dir / goneName, "/m/half");
    writeBytes(dir / oldName, "/m/half");
    const auto anHourAgo = fs::file_time_type::clock::now() - 1h;
    fs::last_write_time(dir / oldName, anHourAgo);
    // A folder and a link that match the temporary name pattern must both survive the cleanup.
    fs::create_directory(dir / ".vuro-1-1.tmp");  // a folder of that name is not ours
    fs::create_symlink(dir / "a.VPL.tmp", dir / ".vuro-2147483646-1.tmp");

    ASSERT_FALSE(writePlaylistFile(dir / "mine.VPL", {"/m/a.mp3"}));
    std::vector<std::string> expected = keep;
    expected.insert(expected.end(), {".vuro-1-1.tmp", ".vuro-2147483646-1.tmp", "mine.VPL"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
    for (const std::string& name : keep) EXPECT_EQ(readBytes(dir / name), "kept") << name;
}

// Saving through a symlink keeps the link as a link, writes the new text into its target and keeps
// the target's 0640 mode.
TEST(PlaylistFormat, SavingKeepsTheModeAndWritesThroughALink) {
    TempDir dir;
    const std::string real = dir / "real.VPL";
    const std::string link = dir / "link.VPL";
    writeBytes(real, "old\r\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, link);
    ASSERT_FALSE(writePlaylistFile(link, {"new"}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The path in the text is made absolute and normalised: sub/.. is folded even though sub does not
// exist, and a relative name is resolved against the current folder. The system's reason follows
// without a full stop.
TEST(PlaylistFormat, OpenFailuresNameTheAbsolutePathAndTheSystemsReason) {
    TempDir dir;
    fs::create_directory(dir / "folder.VPL");
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {dir / "missing.VPL",
         "Cannot open file \"" + dir.path() + "/missing.VPL\". No such file or directory"},
        {dir / "folder.VPL", "Cannot open file \"" + dir.path() + "/folder.VPL\". Is a directory"},
        {dir / "sub/../missing.VPL",
         "Cannot open file \"" + dir.path() + "/missing.VPL\". No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PlaylistRead read = readPlaylistFile(c.path);
        EXPECT_EQ(read.error.value_or(""), c.text);
        EXPECT_TRUE(read.entries.empty());
    }
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    const PlaylistRead relative = readPlaylistFile("missing.VPL");
    // Restored before the check, so a failed expectation still leaves the process in its first
    // folder.
    fs::current_path(before);
    EXPECT_EQ(relative.error.value_or(""),
              "Cannot open file \"" + dir.path() + "/missing.VPL\". No such file or directory");
}

// Create errors quote the path as given, unlike open errors. Every failure must leave the folder
// and the existing file as they were. The 300-character name is longer than the usual 255-byte
// limit for a file name.
TEST(PlaylistFormat, CreateFailuresWriteNothing) {
    TempDir dir;
    writeBytes(dir / "plain", "not a folder");
    fs::create_directory(dir / "taken.VPL");
    const std::string longName(300, 'n');
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "plain/x.VPL", "Not a directory"},
        {dir / "missing/x.VPL", "No such file or directory"},
        {dir / "taken.VPL", "Is a directory"},
        {dir / (longName + ".VPL"), "File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(writePlaylistFile(c.path, {"/m/a.mp3"}).value_or(""),
                  "Cannot create file \"" + c.path + "\". " + c.reason);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"plain", "taken.VPL"}));
    EXPECT_EQ(readBytes(dir / "plain"), "not a folder");
}

// A FileSizeLimit of 4096 is in place during the save, and the list needs 102000 bytes (1000 lines
// of 100 bytes plus CR LF). The failed save must keep the old file and remove its temporary file.
TEST(PlaylistFormat, AShortWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string file = dir / "kept.VPL";
    writeBytes(file, "/m/old.mp3\r\n");
    const PlaylistEntries big(1000, std::string(100, 'x'));
    std::optional<std::string> error;
    {
        FileSizeLimit limit(4096);
        error = writePlaylistFile(file, big);
    }
    EXPECT_EQ(error.value_or(""), "Stream write error");
    EXPECT_EQ(readBytes(file), "/m/old.mp3\r\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"kept.VPL"});
}

TEST(PlaylistFormat, AHundredThousandLines) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "/music/track " + std::to_string(i) + ".mp3\r\n";
    writeBytes(dir / "big.VPL", bytes);
    const PlaylistRead read = readPlaylistFile(dir / "big.VPL");
    ASSERT_FALSE(read.error);
    ASSERT_EQ(read.entries.size(), 100000u);
    EXPECT_EQ(read.entries.front(), "/music/track 0.mp3");
    EXPECT_EQ(read.entries[54321], "/music/track 54321.mp3");
    EXPECT_EQ(read.entries.back(), "/music/track 99999.mp3");
}

// Millions of lines are no list anyone plays: the first kMaxPlaylistEntries are kept with one
// notice, and the rest of the file is not held. Exactly the bound, with or without a last line
// end, is a whole list.
TEST(PlaylistFormat, EntriesBeyondTheBoundAreLeftOutWithOneNotice) {
    TempDir dir;
    // Builds count lines of the form "/m/<i>.mp3"; the last one ends with CR LF only when lastEnd
    // is set. The reserve is an estimate of the size.
    const auto lines = [](size_t count, bool lastEnd) {
        std::string bytes;
        bytes.reserve(count * 12);
        for (size_t i = 0; i < count; ++i)
            bytes += "/m/" + std::to_string(i) + (i + 1 < count || lastEnd ? ".mp3\r\n" : ".mp3");
        return bytes;
    };
    // full and the notice appear only past the bound. In every case exactly kMaxPlaylistEntries
    // entries are kept, ending with index kMaxPlaylistEntries - 1.
    const struct {
        const char* what;
        size_t lines;
        bool lastEnd;
        bool full;
    } cases[] = {
        {"the bound exactly", kMaxPlaylistEntries, true, false},
        {"the bound without a last line end", kMaxPlaylistEntries, false, false},
        {"one more", kMaxPlaylistEntries + 1, false, true},
        {"five million", 5'000'000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "many.VPL";
        writeBytes(path, lines(c.lines, c.lastEnd));
        const PlaylistRead read = readPlaylistFile(path);
        ASSERT_FALSE(read.error);
        EXPECT_EQ(read.full, c.full);
        ASSERT_EQ(read.entries.size(), kMaxPlaylistEntries);
        EXPECT_EQ(read.entries.back(), "/m/" + std::to_string(kMaxPlaylistEntries - 1) + ".mp3");
        EXPECT_EQ(read.notice.has_value(), c.full);
        if (read.notice) {
            EXPECT_NE(read.notice->find("\"" + path + "\""), std::string::npos) << *read.notice;
            EXPECT_NE(read.notice->find(std::to_string(kMaxPlaylistEntries)), std::string::npos);
        }
    }
}

// Random bytes cut into lines of known content, with one NUL in the middle of a line.
TEST(PlaylistFormat, BinaryBytesUpToANulInTheMiddle) {
    // A fixed seed gives the same 4 MiB on each run. Bytes run from 1 to 255 with CR and LF
    // skipped, so a line holds no NUL and no line end until one NUL is placed.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 300);
    PlaylistEntries lines;
    std::string bytes;
    while (bytes.size() < (4u << 20)) {
        std::string line;
        for (int n = length(random); n > 0; --n) {
            const char c = static_cast<char>(byte(random));
            if (c != '\r' && c != '\n') line += c;
        }
        lines.push_back(line);
        bytes += line + "\r\n";
    }
    // The NUL goes halfway into the middle line. offset adds each earlier line's length plus 2 for
    // its CR LF.
    const size_t cutLine = lines.size() / 2;
    size_t offset = 0;
    for (size_t i = 0; i < cutLine; ++i) offset += lines[i].size() + 2;
    const size_t cutAt = lines[cutLine].size() / 2;
    bytes[offset + cutAt] = '\0';

    TempDir dir;
    writeBytes(dir / "binary.VPL", bytes);
    const PlaylistRead read = readPlaylistFile(dir / "binary.VPL");
    ASSERT_FALSE(read.error);
    PlaylistEntries expected(lines.begin(), lines.begin() + static_cast<long>(cutLine));
    // An empty head before the NUL gives no entry, as "\0a" gives none in AcceptedForms.
    if (cutAt > 0) expected.push_back(lines[cutLine].substr(0, cutAt));
    EXPECT_EQ(read.entries, expected);
}

// Files of the shapes that froze or hung the window, made at test time: each is read within a
// bound, and what it holds is what a list can show.
TEST(PlaylistFormat, OnlyRegularFilesAreReadAndNeverWaitedFor) {
    TempDir dir;
    // Reading a FIFO with no writer would wait, and /dev/zero never ends. Both must be refused as
    // not regular files within 2 s.
    ASSERT_EQ(::mkfifo((dir / "pipe.VPL").c_str(), 0600), 0);
    for (const std::string& path : {dir / "pipe.VPL", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        const PlaylistRead read = readPlaylistFile(path);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        ASSERT_TRUE(read.error);
        EXPECT_EQ(*read.error, "Cannot open file \"" + path + "\". Not a regular file");
        EXPECT_TRUE(read.entries.empty());
    }
}

TEST(PlaylistFormat, ASparseGigabyteEndsAtItsFirstNul) {
    TempDir dir;
    const std::string path = dir / "sparse.VPL";
    writeBytes(path, "/m/a.mp3\r\n/m/b");
    // The 1 GiB size mostly holds holes, which read as NULs. Reading stops at the first NUL within
    // 1 s, so "/m/b" with no line end is still kept.
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0);  // holes read as NUL bytes
    const auto start = std::chrono::steady_clock::now();
    const PlaylistRead read = readPlaylistFile(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.entries, (PlaylistEntries{"/m/a.mp3", "/m/b"}));
    EXPECT_FALSE(read.notice);
}

TEST(PlaylistFormat, LinesLongerThanAPathAreDroppedWithOneNotice) {
    TempDir dir;
    const std::string path = dir / "long.VPL";
    // A line of exactly kMaxPlaylistEntry bytes is kept. The 10 MiB line and the line one byte
    // longer than the bound are dropped, so two are dropped with one notice.
    const std::string longest(kMaxPlaylistEntry, 'p');
    {
        std::ofstream out(path, std::ios::binary);
        out << "/m/first.mp3\r\n"
            << std::string(10 << 20, 'x') << "\r\n"
            << longest << "\n"
            << std::string(kMaxPlaylistEntry + 1, 'y') << "\r"
            << "/m/last.mp3";
    }
    const auto start = std::chrono::steady_clock::now();
    const PlaylistRead read = readPlaylistFile(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(read.error);
    EXPECT_EQ(read.entries, (PlaylistEntries{"/m/first.mp3", longest, "/m/last.mp3"}));
    EXPECT_EQ(read.dropped, 2u);
    ASSERT_TRUE(read.notice);
    EXPECT_NE(read.notice->find("\"" + path + "\""), std::string::npos) << *read.notice;
}

// A line end, a NUL or a long line cut between two reads reads as it would in one.
TEST(PlaylistFormat, PiecesCutAnywhereParseAsTheWhole) {
    // After "c\n", the "\r" ends an empty line. The z line is 3 bytes over the bound and is
    // dropped, and parsing stops at the NUL after "f", so "g" never appears.
    const std::string bytes = "a\r\nb\rc\n\rd" + std::string(kMaxPlaylistEntry + 3, 'z') +
                              "\r\ne\r\nf" + std::string("\0g\r\n", 4);
    const PlaylistEntries whole = parsePlaylist(bytes);
    EXPECT_EQ(whole, (PlaylistEntries{"a", "b", "c", "", "e", "f"}));
    // Every cut from 0 to the full size, both ends included, must give the same entries and the
    // same dropped count.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        PlaylistParser parser;
        parser.feed(std::string_view(bytes).substr(0, cut));
        parser.feed(std::string_view(bytes).substr(cut));
        ASSERT_EQ(parser.finish(), whole) << "cut at " << cut;
        EXPECT_EQ(parser.dropped(), 1u);
    }
}

// Trailing blanks, tabs, CR, LF and full stops are removed together; dots inside the text, as in
// "1.2", stay.
TEST(PlaylistFormat, SystemTextsLoseTrailingBlanksLineEndsAndFullStops) {
    struct Case {
        const char* raw;
        const char* trimmed;
    };
    const Case cases[] = {
        {"Access is denied. \r\n", "Access is denied"},
        {"No such file or directory", "No such file or directory"},
        {"Version 1.2...\t", "Version 1.2"},
        {". \n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(trimErrorText(c.raw), c.trimmed);
}

// A writable program folder is returned as given. Otherwise the folder is $XDG_DATA_HOME/vuro/,
// created if missing. A relative XDG_DATA_HOME is ignored in favour of $HOME/.local/share/vuro/.
// The setenv calls change this process's environment for every later test in it.
TEST(PlaylistFormat, SaveFolderIsTheProgramsWhenWritableElseTheUsersDataFolder) {
    TempDir dir;
    const std::string program = dir.path() + "/";
    EXPECT_EQ(playlistSaveFolder(program), program);

    const std::string missingProgram = dir / "no-such-install/";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    EXPECT_EQ(playlistSaveFolder(missingProgram), dir / "data/vuro/");
    EXPECT_TRUE(fs::is_directory(dir / "data/vuro"));

    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(playlistSaveFolder(missingProgram), dir / "home/.local/share/vuro/");
    EXPECT_TRUE(fs::is_directory(dir / "home/.local/share/vuro"));
    // The name is used as given, blanks and all, with ".VPL" appended.
    EXPECT_EQ(playlistSavePath(program, "我的 list"), program + "我的 list.VPL");
}

}  // namespace
