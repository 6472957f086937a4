/*
 * Checks the pure value helpers behind the MPRIS interface: path and URI conversion in both
 * directions, the metadata map built from a track, the loop-status names, the position-jump test,
 * and the MIME types derived for file extensions. Most tests run tables of cases through one
 * helper and compare results. Only the last test touches the file system: it builds its own XDG
 * folders under /tmp and points XDG_DATA_HOME and XDG_DATA_DIRS at them, which changes the
 * environment for the rest of the process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDBusObjectPath>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/mpris/MimeTypes.h"
#include "platform/mpris/MprisProperties.h"
#include "platform/mpris/MprisUri.h"

using namespace std::chrono_literals;

// Every pair must round-trip, so the cases hold only encodings that are canonical in both
// directions. uriForPath must give the URI, and pathForUri of that URI must give the path back.
// Space, percent, hash and question mark are percent-escaped. Non-ASCII bytes are escaped one byte
// at a time in uppercase hex. A backslash UNC path becomes an smb URI with forward slashes.
TEST(MprisUri, PathsAndUrisBothWays) {
    struct Case {
        std::string path, uri;
    } cases[] = {
        {"/home/li/Music/a.mp3", "file:///home/li/Music/a.mp3"},
        {"/home/li/My Music/50% #1?.mp3", "file:///home/li/My%20Music/50%25%20%231%3F.mp3"},
        {"/音乐/七里香.mp3", "file:///%E9%9F%B3%E4%B9%90/%E4%B8%83%E9%87%8C%E9%A6%99.mp3"},
        {"/old/\xC6\xDF.mp3", "file:///old/%C6%DF.mp3"},  // a GBK file name stays its bytes
        {"\\\\server\\music\\Jay\\a b.mp3", "smb://server/music/Jay/a%20b.mp3"},
        {"\\\\server\\音乐\\x.mp3", "smb://server/%E9%9F%B3%E4%B9%90/x.mp3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uriForPath(c.path), c.uri) << c.path;
        EXPECT_EQ(pathForUri(c.uri), c.path) << c.uri;
    }
}

// One-way cases. Forms accepted only on input must all map to the canonical path: a localhost
// host, an uppercase scheme, the single-slash form, raw UTF-8, a query or fragment, user and port
// on smb, and a trailing slash. The following must all give nullopt: an smb URI without a share, a
// foreign host, an escaped NUL, a cut-off escape, another scheme, a bare path, and empty input.
TEST(MprisUri, AcceptsWhatOtherProgramsSendAndRefusesTheRest) {
    struct Case {
        std::string uri;
        std::optional<std::string> path;
    } cases[] = {
        {"file://localhost/tmp/a.mp3", "/tmp/a.mp3"},
        {"FILE:///tmp/a.mp3", "/tmp/a.mp3"},
        {"file:/tmp/a.mp3", "/tmp/a.mp3"},
        {"file:///tmp/\xE4\xB8\x83.mp3", "/tmp/\xE4\xB8\x83.mp3"},  // unescaped UTF-8
        {"file:///tmp/a.mp3?x=1#t=10", "/tmp/a.mp3"},
        {"smb://li@server:445/music/a.mp3", "\\\\server\\music\\a.mp3"},
        {"smb://server/music/", "\\\\server\\music"},
        {"smb://server/", std::nullopt},  // no share
        {"smb://server", std::nullopt},
        {"file://otherhost/tmp/a.mp3", std::nullopt},
        {"file:///tmp/a%00.mp3", std::nullopt},
        {"file:///tmp/a%2.mp3", std::nullopt},
        {"http://example.org/a.mp3", std::nullopt},
        {"/tmp/a.mp3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pathForUri(c.uri), c.path) << c.uri;
}

// The track is brace-initialised by position. From the checks below, its fields run: path, title,
// artist, a blank fourth field, the length in microseconds, and the number that ends the trackid
// path.
TEST(MprisValues, MetadataOfATrack) {
    const MprisTrack track{"\\\\pc\\share\\a.mp3", "七里香", "周杰伦", "", 215'000'000, 3};
    const QVariantMap map = mprisMetadata(track);
    EXPECT_EQ(map.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/vuro/track/3");
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 215'000'000);
    EXPECT_EQ(map.value("xesam:url").toString(), "smb://pc/share/a.mp3");
    EXPECT_EQ(map.value("xesam:title").toString(), QString::fromUtf8("七里香"));
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList{QString::fromUtf8("周杰伦")});
    // Fields left at their defaults must be missing from the map, not present as empty values.
    for (const char* unknown :
         {"xesam:album", "xesam:albumArtist", "xesam:trackNumber", "mpris:artUrl"}) {
        EXPECT_FALSE(map.contains(unknown)) << unknown;
    }

    // A copy with the optional fields filled in. A local path now yields a file URI, and the art
    // path is turned into a file URI the same way.
    MprisTrack full = track;
    full.path = "/music/a b.mp3";
    full.albumArtist = "群星";
    full.trackNumber = 7;
    full.artPath = "/home/u/.cache/vuro/cover-12-3.png";
    const QVariantMap more = mprisMetadata(full);
    EXPECT_EQ(more.value("xesam:url").toString(), "file:///music/a%20b.mp3");
    EXPECT_EQ(more.value("xesam:albumArtist").toStringList(),
              QStringList{QString::fromUtf8("群星")});
    // The type is checked apart from the value, because toInt would also succeed on a string or a
    // long long; this pins the track number to a plain int.
    EXPECT_EQ(more.value("xesam:trackNumber").metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(more.value("xesam:trackNumber").toInt(), 7);
    EXPECT_EQ(more.value("mpris:artUrl").toString(), "file:///home/u/.cache/vuro/cover-12-3.png");

    // With no track, the map holds the trackid alone, set to the mprisNoTrack path.
    const QVariantMap none = mprisMetadata(std::nullopt);
    EXPECT_EQ(none.keys(), QStringList{"mpris:trackid"});
    EXPECT_EQ(none.value("mpris:trackid").value<QDBusObjectPath>().path(), mprisNoTrack);
}

// Only two names are produced, but Track is also accepted and read as looping. Matching is
// case-sensitive, so a lowercase name gives nullopt rather than false.
TEST(MprisValues, LoopStatusNames) {
    EXPECT_EQ(loopStatusName(true), "Playlist");
    EXPECT_EQ(loopStatusName(false), "None");
    EXPECT_EQ(loopingForStatusName("Playlist"), true);
    EXPECT_EQ(loopingForStatusName("Track"), true);
    EXPECT_EQ(loopingForStatusName("None"), false);
    EXPECT_EQ(loopingForStatusName("none"), std::nullopt);
}

// What the cases expect, all starting from 10 s: while playing, the expected position is the last
// one plus the elapsed 100 ms, that is 10.1 s. Being 0.8 s ahead of that (10.9 s) or 0.6 s behind
// it (9.5 s) is no jump. Being 29.9 s ahead (40 s) or 8.1 s behind (2 s) is a jump. While paused,
// the position should stay at 10 s, so 15 s counts as a jump.
TEST(MprisValues, PositionJumps) {
    struct Case {
        const char* what;
        int64_t lastUs;
        bool played;
        std::chrono::microseconds elapsed;
        int64_t nowUs;
        bool jumped;
    } cases[] = {
        {"played on", 10'000'000, true, 100ms, 10'100'000, false},
        {"played on, late tick", 10'000'000, true, 100ms, 10'900'000, false},
        {"paused, still", 10'000'000, false, 5s, 10'000'000, false},
        {"jumped ahead while playing", 10'000'000, true, 100ms, 40'000'000, true},
        {"jumped back while playing", 10'000'000, true, 100ms, 2'000'000, true},
        {"moved while paused", 10'000'000, false, 5s, 15'000'000, true},
        {"small step back", 10'000'000, true, 100ms, 9'500'000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(positionJumped(c.lastUs, c.played, c.elapsed, c.nowUs), c.jumped) << c.what;
}

// The globs2 text follows the weight:type:pattern[:flags] form, and the comment and the malformed
// line must be skipped. An uppercase MP3 matches both the case-insensitive *.mp3 glob and the
// case-sensitive *.MP3 one. wav is absent from the text, yet gets two types from the table. xyz
// adds nothing. The results follow the order of the requested extensions.
TEST(MimeTypes, FromTheTableAndTheMimeDatabase) {
    const std::string globs2 =
        "# comment\n"
        "50:audio/mpeg:*.mp3\n"
        "50:audio/x-mp3-playlist:*.MP3:cs\n"
        "50:video/x-msvideo:*.avi\n"
        "50:audio/x-ape:*.ape\n"
        "40:text/x-makefile:makefile\n"
        "bad line\n";
    EXPECT_EQ(mimeTypesForExtensions({"MP3", "wav", "ape", "xyz"}, globs2),
              (std::vector<std::string>{"audio/mpeg", "audio/x-mp3-playlist", "audio/x-wav",
                                        "audio/wav", "audio/x-ape"}));
    // With an empty globs text only the table answers: mp3 and mpa share audio/mpeg, which is
    // listed once, and mpg adds video/mpeg.
    EXPECT_EQ(mimeTypesForExtensions({"mp3", "mpa", "mpg"}, ""),
              (std::vector<std::string>{"audio/mpeg", "video/mpeg"}));
    // An empty extension list gives an empty result, even with globs available.
    EXPECT_TRUE(mimeTypesForExtensions({}, globs2).empty());
}

// The per-user database lies where anyone may put anything. A FIFO there would wait for a writer
// for ever, and a huge sparse file would be read whole; both count as no database, and the
// system's own one still answers.
TEST(MimeTypes, AGlobsFileThatIsNoSmallRegularFileCountsAsAbsent) {
    namespace fs = std::filesystem;
    // mkdtemp fills in the XXXXXX in place, so afterwards name holds the folder it created.
    char name[] = "/tmp/vuro-globs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path root = name;
    fs::create_directories(root / "user" / "mime");
    fs::create_directories(root / "system" / "mime");
    std::ofstream(root / "system" / "mime" / "globs2") << "50:audio/x-ape:*.ape\n";
    // Overwrites the environment for the whole process, so the one-argument calls below read globs
    // only from these two folders.
    setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    const fs::path user = root / "user" / "mime" / "globs2";
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(mkfifo(user.c_str(), 0600), 0); }},
        {"512 MB sparse file",
         [&] {
             // Real content goes in first, so only the size can make the file be refused; had it
             // been read, audio/x-bad would show in the result.
             std::ofstream(user) << "50:audio/x-bad:*.ape\n";
             fs::resize_file(user, std::uintmax_t{512} << 20);
         }},
        {"folder", [&] { fs::create_directory(user); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left, whether a FIFO, a file or a folder, so each make
        // starts from an empty path.
        fs::remove_all(user);
        c.make();
        // Only the system globs may answer; the user file's audio/x-bad must never show.
        EXPECT_EQ(mimeTypesForExtensions({"ape"}), std::vector<std::string>{"audio/x-ape"});
    }
    fs::remove_all(root);
}
