// `vuro`, the program users and the desktop start. It answers --help and --version, hands the
// files to a player already running in this session, and otherwise becomes the player
// (vuro-player) by exec, keeping its process id. It links libdbus and the standard library only:
// a second start is over before anything a window needs (Qt, libmpv, the fonts) would have been
// loaded, and a first one loses no time to it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mpris/HandOver.h"
#include "player/CommandLine.h"

#ifndef VURO_PLAYER_FROM_BIN
#error \
    "VURO_PLAYER_FROM_BIN is set by the build: where vuro-player is installed, from vuro's folder"
#endif

namespace {

constexpr const char* kPlayerName = "vuro-player";

std::string ownPath(const char* argv0) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv0);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Beside vuro in a build folder; in libexec once installed, wherever the prefix is.
std::string playerPath(const std::string& folder) {
    for (const std::string& candidate :
         {folder + "/" + kPlayerName, folder + "/" VURO_PLAYER_FROM_BIN "/" + kPlayerName}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return folder + "/" VURO_PLAYER_FROM_BIN "/" + kPlayerName;
}

// The player reads the same command line; "--" keeps files whose names begin with "-" files.
// It is called by the name it was started with, as the window system's instance name and `ps`
// show it: "vuro", the name the desktop entry and the task bar know.
std::vector<std::string> playerArguments(const char* argv0, const CommandLine& line,
                                         const std::vector<std::string>& files) {
    std::vector<std::string> arguments{argv0};
    if (line.newInstance) arguments.push_back("--new-instance");
    arguments.push_back("--");
    arguments.insert(arguments.end(), files.begin(), files.end());
    return arguments;
}

int becomePlayer(const std::string& self, const std::string& player,
                 const std::vector<std::string>& arguments) {
    setenv(kFrontProgramVariable, self.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(player.c_str(), argv.data());
    std::fprintf(stderr, "vuro: cannot start the player %s: %s\n", player.c_str(),
                 std::strerror(errno));
    return 127;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (int status = 0; answeredWithoutWindow(line, status)) return status;
    // Made absolute here: the running player has a working folder of its own.
    const std::vector<std::string> files = listEntriesFor(line.files, workingFolder());
    if (!line.newInstance && handOverToRunningPlayer(files)) return 0;
    const std::string self = ownPath(argv[0]);
    return becomePlayer(self, playerPath(folderOf(self)), playerArguments(argv[0], line, files));
}
