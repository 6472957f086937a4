#include "share/GuestAccess.h"

#include <sys/stat.h>

namespace {

std::optional<GuestAccessProblem> lacks(const std::string& path, mode_t wanted, bool directory,
                                        const char* need) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) != directory)
        return GuestAccessProblem{path, ""};
    if ((st.st_mode & wanted) != wanted) return GuestAccessProblem{path, need};
    return std::nullopt;
}

}  // namespace

std::optional<GuestAccessProblem> guestAccessProblem(const std::string& folder,
                                                     const std::string& file) {
    if (folder.empty() || folder[0] != '/') return GuestAccessProblem{folder, ""};
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Every ancestor, from the root down, must let others pass.
    if (dir != "/") {
        if (auto problem = lacks("/", S_IXOTH, true, "o+x")) return problem;
    }
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        if (auto problem = lacks(dir.substr(0, slash), S_IXOTH, true, "o+x")) return problem;
    }
    if (auto problem = lacks(dir, S_IROTH | S_IXOTH, true, "o+rx")) return problem;
    if (!file.empty()) {
        const std::string path = (dir == "/" ? "" : dir) + "/" + file;
        if (auto problem = lacks(path, S_IROTH, false, "o+r")) return problem;
    }
    return std::nullopt;
}
