/*
 * Resolves the home folder and the XDG base folders from the environment. Each one falls back to a
 * folder below homeFolder(), or to a fixed default, when its variable is unset, empty or not
 * absolute.
 */
#include "platform/base/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

}  // namespace

std::string homeFolder() {
    // An empty HOME counts as unset. The user database comes next, and "/" is used when neither
    // gives a folder.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

std::string xdgDataHome() {
    const std::string value = absoluteVariable("XDG_DATA_HOME");
    return value.empty() ? homeFolder() + "/.local/share" : value;
}

std::string xdgConfigHome() {
    const std::string value = absoluteVariable("XDG_CONFIG_HOME");
    return value.empty() ? homeFolder() + "/.config" : value;
}

std::string xdgCacheHome() {
    const std::string value = absoluteVariable("XDG_CACHE_HOME");
    return value.empty() ? homeFolder() + "/.cache" : value;
}

std::vector<std::string> xdgDataFolders() {
    std::vector<std::string> folders{xdgDataHome()};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    // getline on ":" yields empty entries such as the middle of "a::b"; the check below drops them
    // along with relative ones.
    for (std::string dir; std::getline(list, dir, ':');) {
        if (!dir.empty() && dir[0] == '/') folders.push_back(dir);
    }
    return folders;
}
