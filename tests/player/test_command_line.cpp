// The command line as both programs read it, and paths made absolute as they join the list.
#include <gtest/gtest.h>

#include "player/CommandLine.h"

namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

// Each row gives the arguments and the action, new-instance flag, files and complaint expected,
// where an empty complaint means none. The rows show that misuse outranks help in any order and
// clears the files, and that help outranks version. Only the first "--" ends the options, so any
// later "--" is a file, and "-" and an empty argument are files too.
TEST(CommandLine, OptionsAndFiles) {
    struct Case {
        Args arguments;
        Action action;
        bool newInstance;
        Args files;
        const char* complaint;
    } cases[] = {
        {{}, Action::Play, false, {}, ""},
        {{"a.mp3"}, Action::Play, false, {"a.mp3"}, ""},
        {{"a.mp3", "b c.mp3", "d.VPL"}, Action::Play, false, {"a.mp3", "b c.mp3", "d.VPL"}, ""},
        {{"--new-instance", "a.mp3"}, Action::Play, true, {"a.mp3"}, ""},
        {{"a.mp3", "--new-instance"}, Action::Play, true, {"a.mp3"}, ""},
        {{"--help"}, Action::Help, false, {}, ""},
        {{"-h"}, Action::Help, false, {}, ""},
        {{"a.mp3", "--help"}, Action::Help, false, {"a.mp3"}, ""},
        {{"--version"}, Action::Version, false, {}, ""},
        {{"--version", "--help"}, Action::Help, false, {}, ""},
        {{"--bogus"}, Action::Misuse, false, {}, "vuro: unknown option '--bogus'"},
        {{"-x", "--help"}, Action::Misuse, false, {}, "vuro: unknown option '-x'"},
        {{"--help", "--new-instance=yes"},
         Action::Misuse,
         false,
         {},
         "vuro: unknown option '--new-instance=yes'"},
        {{"--", "--help", "-x.mp3"}, Action::Play, false, {"--help", "-x.mp3"}, ""},
        {{"a.mp3", "--", "--", "--new-instance"},
         Action::Play,
         false,
         {"a.mp3", "--", "--new-instance"},
         ""},
        {{"-"}, Action::Play, false, {"-"}, ""},
        {{""}, Action::Play, false, {""}, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets around each argument keep an empty one, or one with spaces, visible in the
        // trace.
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.newInstance, c.newInstance);
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.complaint, c.complaint);
    }
}

// Misuse alone exits with 2; playing, help and version exit with 0.
TEST(CommandLine, AnswersAndExitStatus) {
    EXPECT_EQ(exitStatusFor(Action::Play), 0);
    EXPECT_EQ(exitStatusFor(Action::Help), 0);
    EXPECT_EQ(exitStatusFor(Action::Version), 0);
    EXPECT_EQ(exitStatusFor(Action::Misuse), 2);
    EXPECT_NE(usageText().find("Usage: vuro"), std::string::npos);
    EXPECT_NE(usageText().find("--new-instance"), std::string::npos);
    EXPECT_EQ(versionText(), "vuro 0.26\n");
}

// Relative names join the working folder: "." and doubled slashes are dropped, but ".." and a
// trailing slash are kept. Absolute paths and backslash share paths stay as given. File URLs are
// percent-decoded and lose a localhost host, while smb URLs become share paths. Bytes that are not
// UTF-8 pass through unchanged.
TEST(CommandLine, EntriesAreAbsolute) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.mp3", "/home/u/music/a.mp3"},
        {"./a.mp3", "/home/u/music/a.mp3"},
        {"sub//./b c.mp3", "/home/u/music/sub/b c.mp3"},
        {"../other/x.mp3", "/home/u/music/../other/x.mp3"},
        {"media/", "/home/u/music/media/"},
        {"/abs/./kept.mp3", "/abs/./kept.mp3"},
        {"\\\\pc\\share\\七里香.mp3", "\\\\pc\\share\\七里香.mp3"},
        {"file:///music/%E4%B8%83%20x.mp3", "/music/七 x.mp3"},
        {"file://localhost/m/a.mp3", "/m/a.mp3"},
        {"smb://pc/share/dir/a.mp3", "\\\\pc\\share\\dir\\a.mp3"},
        {"file://elsewhere/a.mp3", "file://elsewhere/a.mp3"},  // no local path: fails on opening
        {"\xb2\xe2\xca\xd4.mp3", "/home/u/music/\xb2\xe2\xca\xd4.mp3"},  // GBK bytes stay bytes
        {"", ""},
    };
    for (const auto& [argument, entry] : cases)
        EXPECT_EQ(listEntryFor(argument, "/home/u/music"), entry) << argument;
    // Joining a name to the root adds no second slash.
    EXPECT_EQ(listEntryFor("a.mp3", "/"), "/a.mp3");
    // No working folder (it was removed): the name is kept rather than guessed.
    EXPECT_EQ(listEntryFor("a.mp3", ""), "a.mp3");
    // Entries keep the order of their arguments, each made absolute on its own.
    EXPECT_EQ(listEntriesFor({"b.mp3", "a.mp3"}, "/m"), (Args{"/m/b.mp3", "/m/a.mp3"}));
}

}  // namespace
