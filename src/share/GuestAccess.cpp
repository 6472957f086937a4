#include "share/GuestAccess.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

std::optional<GuestAccessProblem> lacks(const std::string& path, mode_t wanted, bool directory,
                                        const char* need) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) != directory)
        return GuestAccessProblem{path, ""};
    if ((st.st_mode & wanted) != wanted) return GuestAccessProblem{path, need};
    return std::nullopt;
}

std::string withoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Every folder above dir, from the root down, must let others pass.
std::optional<GuestAccessProblem> ancestorsProblem(const std::string& dir) {
    if (dir != "/") {
        if (auto problem = lacks("/", S_IXOTH, true, "o+x")) return problem;
    }
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        if (auto problem = lacks(dir.substr(0, slash), S_IXOTH, true, "o+x")) return problem;
    }
    return std::nullopt;
}

std::optional<GuestAccessProblem> pathProblem(const std::string& dir, const std::string& file) {
    if (auto problem = ancestorsProblem(dir)) return problem;
    if (auto problem = lacks(dir, S_IROTH | S_IXOTH, true, "o+rx")) return problem;
    if (!file.empty()) {
        const std::string path = (dir == "/" ? "" : dir) + "/" + file;
        if (auto problem = lacks(path, S_IROTH, false, "o+r")) return problem;
    }
    return std::nullopt;
}

std::optional<std::string> resolved(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

}  // namespace

// The path as given is checked, and then the path its links lead to: stat() follows a link to
// its target, so a folder passed through on the way there (a 0700 home folder, say) is seen only
// in the resolved path. The server's guest walks both.
std::optional<GuestAccessProblem> guestAccessProblem(const std::string& folder,
                                                     const std::string& file) {
    if (folder.empty() || folder[0] != '/') return GuestAccessProblem{folder, ""};
    const std::string dir = withoutTrailingSlashes(folder);
    if (auto problem = pathProblem(dir, file)) return problem;

    const std::optional<std::string> realDir = resolved(dir);
    if (!realDir) return GuestAccessProblem{dir, ""};
    if (auto problem = pathProblem(*realDir, "")) return problem;
    if (file.empty()) return std::nullopt;

    const std::string given = (dir == "/" ? "" : dir) + "/" + file;
    const std::optional<std::string> realFile = resolved(given);
    if (!realFile) return GuestAccessProblem{given, ""};
    const std::size_t slash = realFile->rfind('/');
    const std::string realFolder = slash == 0 ? "/" : realFile->substr(0, slash);
    if (auto problem = ancestorsProblem(realFolder)) return problem;
    if (auto problem = lacks(realFolder, S_IXOTH, true, "o+x")) return problem;
    return lacks(*realFile, S_IROTH, false, "o+r");
}
