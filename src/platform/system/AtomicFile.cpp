#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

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

std::optional<std::string> readWholeFile(const fs::path& path, std::string& contents) {
    contents.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return readError(path, systemReason(errno));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return readError(path, systemReason(error));
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return std::nullopt;
}
