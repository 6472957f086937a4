#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/base/SmallFile.h"

namespace fs = std::filesystem;

namespace {

std::string systemReason(int error) { return std::strerror(error); }

// Closes a descriptor and removes the temporary file unless it has been renamed into place.
class TemporaryFile {
  public:
    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
    int fd = -1;
    fs::path path;
};

// A name beside the target that no other writer in this or another process picks at once;
// short, so that a target name near the length limit still leaves room for it.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const std::string name =
        ".vuro-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    return target.has_parent_path() ? target.parent_path() / name : fs::path(name);
}

// A temporary file of ours is ".vuro-PID-N.tmp"; the process that wrote it is given back.
std::optional<pid_t> writerOfTemporary(const std::string& name) {
    constexpr std::string_view prefix = ".vuro-", suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    const auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 10 &&
               s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) ||
        !digits(middle.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(middle.substr(0, dash));
    if (pid <= 0 || pid > INT_MAX) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// No save takes this long; a temporary file older than this is left over whoever wrote it (its
// process number may have been given to another process since).
constexpr auto kUnfinishedAge = std::chrono::minutes(10);

// Removes what saves into this folder left when their process was killed before the rename:
// temporary files of ours, owned by this user, whose writer is gone or which are old. A save
// still under way in another player keeps its file.
void removeUnfinishedTemporaries(const fs::path& folder) {
    std::error_code ec;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> writer = writerOfTemporary(name);
        if (!writer) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const bool writerGone = ::kill(*writer, 0) != 0 && errno == ESRCH;
        const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
        const bool old = std::chrono::system_clock::now() - modified > kUnfinishedAge;
        if ((writerGone && *writer != ::getpid()) || old) ::unlink(it->path().c_str());
    }
}

}  // namespace

std::string writeError(const fs::path& path, const std::string& reason) {
    return "Failed to write '" + path.string() + "': " + reason;
}

std::string readError(const fs::path& path, const std::string& reason) {
    return "Failed to read '" + path.string() + "': " + reason;
}

std::optional<ReplaceFailure> replaceFileAtomically(const fs::path& path, std::string_view contents,
                                                    bool makeFolders) {
    using Stage = ReplaceFailure::Stage;
    const auto failed = [](Stage stage, int error) { return ReplaceFailure{stage, error}; };
    if (path.native().find('\0') != std::string::npos) return failed(Stage::Create, EINVAL);
    std::error_code ec;
    fs::path target = path;
    // Users link files into folders of their own; keep the link. A dangling one is replaced.
    if (fs::is_symlink(fs::symlink_status(path, ec)) && fs::exists(path, ec)) {
        target = fs::canonical(path, ec);
        if (ec) return failed(Stage::Create, ec.value());
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return failed(Stage::Create, EISDIR);
    if (exists && ::access(target.c_str(), W_OK) != 0) return failed(Stage::Create, errno);
    if (target.filename().native().size() > NAME_MAX) return failed(Stage::Create, ENAMETOOLONG);
    if (makeFolders) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return failed(Stage::Create, ec.value());
    }

    removeUnfinishedTemporaries(target.parent_path());
    TemporaryFile temporary;
    for (int attempt = 0; temporary.fd < 0; ++attempt) {
        const fs::path name = temporaryName(target);
        // 0666 lets the umask decide, as for any new file of the user's.
        temporary.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary.fd >= 0)
            temporary.path = name;
        else if (errno != EEXIST || attempt > 100)
            return failed(Stage::Create, errno);
    }
    if (exists && S_ISREG(existing.st_mode)) {
        ::fchmod(temporary.fd, existing.st_mode & 07777);
        if (::fchown(temporary.fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; the user's own new file is as good.
        }
    }
    for (size_t done = 0; done < contents.size();) {
        const ssize_t n = ::write(temporary.fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed(Stage::Write, n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    // Every byte must be on the disk before the new file takes the old one's name.
    if (::fsync(temporary.fd) != 0) return failed(Stage::Write, errno);
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) return failed(Stage::Write, errno);
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) return failed(Stage::Create, errno);
    temporary.path.clear();
    // Makes the rename itself survive a crash of the system; a failure here loses nothing.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const fs::path& path, std::string_view contents) {
    const auto failure = replaceFileAtomically(path, contents, true);
    if (!failure) return std::nullopt;
    return writeError(path, systemReason(failure->error));
}

std::optional<std::string> readWholeFile(const fs::path& path, std::string& contents,
                                         std::size_t maxBytes) {
    const SmallFileRead read = readSmallFile(path.string(), maxBytes, contents);
    switch (read.status) {
        case SmallFileStatus::Read:
        case SmallFileStatus::Missing:
            return std::nullopt;
        case SmallFileStatus::NotRegular:
            return readError(path, read.error == EISDIR ? systemReason(EISDIR)
                                                        : std::string("not a regular file"));
        case SmallFileStatus::TooLarge:
            return readError(path, "larger than " + std::to_string(maxBytes) + " bytes");
        case SmallFileStatus::Failed:
            break;
    }
    return readError(path, systemReason(read.error));
}
