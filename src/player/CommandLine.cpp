/*
 * Parses the arguments into a CommandLine, supplies the help and version texts, and turns named
 * files into list entries. parseCommandLine reads the arguments in one pass, gathering files and
 * flags, and picks the action only after the loop, so an unknown option anywhere beats --help and
 * --version. answeredWithoutWindow then prints whatever that action calls for. listEntriesFor,
 * given workingFolder's result, makes relative paths absolute.
 */
#include "player/CommandLine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/mpris/MprisUri.h"

#ifndef VURO_VERSION
#error "VURO_VERSION is set by the build"
#endif

namespace {

enum class Option { NewInstance, Help, Version };

struct OptionName {
    const char* name;
    Option option;
};

// Only these exact spellings match: there are no combined short flags and no "--name=value" forms.
constexpr OptionName kOptions[] = {
    {"--new-instance", Option::NewInstance},
    {"--help", Option::Help},
    {"-h", Option::Help},
    {"--version", Option::Version},
};

std::optional<Option> optionNamed(const std::string& argument) {
    for (const OptionName& known : kOptions)
        if (argument == known.name) return known.option;
    return std::nullopt;
}

bool looksLikeOption(const std::string& argument) {
    // A lone "-" is too short to count as an option, so it falls through to the files; "--" passes
    // this test and is then caught by its own check.
    return argument.size() > 1 && argument.front() == '-';
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// folder/relative with "." parts and doubled separators left out.
std::string joined(const std::string& folder, const std::string& relative) {
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    size_t start = 0;
    // The "<=" also visits the part after the last '/', or the whole string when there is none.
    // For example, "/home/u" with "./a//b/" gives "/home/u/", skips ".", adds "a", skips the empty
    // part, adds "/b", skips the final empty part, and the end check then makes it "/home/u/a/b/".
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (!part.empty() && part != ".") {
            // out is never empty here, since the line above always leaves at least a '/'.
            if (out.back() != '/') out += '/';
            out += part;
        }
        start = end + 1;
    }
    // "dir/" names the folder itself: keep the separator the user gave.
    if (!relative.empty() && relative.back() == '/' && out.back() != '/') out += '/';
    return out;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool help = false, version = false, filesOnly = false;
    for (const std::string& argument : arguments) {
        if (filesOnly || !looksLikeOption(argument)) {
            line.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            filesOnly = true;
            continue;
        }
        const std::optional<Option> option = optionNamed(argument);
        if (!option) {
            // Only the first unknown option is named; later ones are skipped silently.
            if (line.action != CommandLine::Action::Misuse) {
                line.action = CommandLine::Action::Misuse;
                line.complaint = "vuro: unknown option '" + argument + "'";
            }
            continue;
        }
        // A repeated option only sets its flag again.
        if (*option == Option::NewInstance) line.newInstance = true;
        if (*option == Option::Help) help = true;
        if (*option == Option::Version) version = true;
    }
    if (line.action == CommandLine::Action::Misuse) return line;
    if (help) {
        line.action = CommandLine::Action::Help;
    } else if (version) {
        line.action = CommandLine::Action::Version;
    }
    return line;
}

std::string usageText() {
    return "Usage: vuro [--new-instance] [--] [FILE...]\n"
           "Plays the FILEs in order in the VURO media player: media files, paths, file:// or\n"
           "smb:// URIs, or .VPL playlists. A player already running in this session takes\n"
           "them over and comes to the front.\n"
           "\n"
           "  --new-instance  open a window of its own even while a player runs\n"
           "  -h, --help      show this help and exit\n"
           "  --version       show the version and exit\n"
           "  --              every argument after it is a file\n";
}

std::string versionText() { return std::string("vuro ") + VURO_VERSION + "\n"; }

int exitStatusFor(CommandLine::Action action) {
    // Every action other than Misuse exits with 0, including Play.
    return action == CommandLine::Action::Misuse ? 2 : 0;
}

bool answeredWithoutWindow(const CommandLine& line, int& status) {
    status = exitStatusFor(line.action);
    switch (line.action) {
        case CommandLine::Action::Play:
            return false;
        case CommandLine::Action::Help:
            std::fputs(usageText().c_str(), stdout);
            return true;
        case CommandLine::Action::Version:
            std::fputs(versionText().c_str(), stdout);
            return true;
        case CommandLine::Action::Misuse:
            std::fprintf(stderr, "%s\n%s", line.complaint.c_str(), usageText().c_str());
            return true;
    }
    // Reached only for a value outside the enumerators, which is then treated as a start.
    return false;
}

std::string listEntryFor(const std::string& argument, const std::string& folder) {
    // When pathForUri gives nothing, the URI is kept as given.
    if (startsWith(argument, "file://") || startsWith(argument, "smb://"))
        return pathForUri(argument).value_or(argument);
    // An empty folder, as workingFolder returns when the folder is gone, leaves a relative path as
    // given.
    if (argument.empty() || argument.front() == '/' || isUncPath(argument) || folder.empty())
        return argument;
    return joined(folder, argument);
}

std::vector<std::string> listEntriesFor(const std::vector<std::string>& arguments,
                                        const std::string& folder) {
    std::vector<std::string> entries;
    entries.reserve(arguments.size());
    for (const std::string& argument : arguments) entries.push_back(listEntryFor(argument, folder));
    return entries;
}

std::string workingFolder() {
    // getcwd(nullptr, 0) sizes the buffer itself: folders deeper than PATH_MAX still work.
    std::unique_ptr<char, decltype(&free)> folder(getcwd(nullptr, 0), &free);
    // A null from getcwd becomes the empty string, which listEntryFor takes to mean no folder.
    return folder ? std::string(folder.get()) : std::string();
}
