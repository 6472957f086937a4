// The command line of `vuro`, read the same way by the small program users start and by the
// player it becomes. No Qt, no window: answering --help must load nothing a window needs.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action {
        Play,     // start (or hand the files to the running player)
        Help,     // print the usage to standard output, exit 0
        Version,  // print the version to standard output, exit 0
        Misuse,   // print `complaint` and the usage to standard error, exit 2
    };
    Action action = Action::Play;
    bool newInstance = false;        // a window of its own even while a player runs
    std::vector<std::string> files;  // in the order given, as given
    std::string complaint;           // Misuse: one line, without its end of line
};

// Options may stand anywhere before "--"; everything after "--" is a file, as is a lone "-".
// An unknown option wins over --help, and --help over --version.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text for --help (and after a complaint), ending in a newline.
std::string usageText();
// The text for --version, ending in a newline.
std::string versionText();
// What the program exits with for that action.
int exitStatusFor(CommandLine::Action action);
// Prints what --help, --version or a misuse asks for, and sets status to exit with; false when
// the player is to start.
bool answeredWithoutWindow(const CommandLine& line, int& status);

// A file named on the command line, handed over or dropped, as it joins the list: file:// and
// smb:// URIs become their local or \\host\share\... paths, a \\host\share\... path stays, and a
// relative path is made absolute against `folder` (the working folder of the start that named
// it), so that the entry still names the file wherever it is used later (a broadcast, another
// process). "." parts go; ".." parts stay, since a link before them decides where they lead.
std::string listEntryFor(const std::string& argument, const std::string& folder);
std::vector<std::string> listEntriesFor(const std::vector<std::string>& arguments,
                                        const std::string& folder);

// Set by `vuro` for the player it becomes: the path of `vuro` itself, whose folder is the
// program's folder users see.
inline constexpr const char* kFrontProgramVariable = "VURO_PROGRAM";

// The process's working folder; empty when it cannot be had (it was removed).
std::string workingFolder();
