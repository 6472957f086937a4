#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// A name no other writer in this or another process picks at the same moment.
fs::path temporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

std::string writeError(const fs::path& path, const std::string& reason) {
    return "Failed to write '" + path.string() + "': " + reason;
}

std::string readError(const fs::path& path, const std::string& reason) {
    return "Failed to read '" + path.string() + "': " + reason;
}

std::optional<std::string> writeFileAtomically(const fs::path& path, std::string_view contents) {
    std::error_code ec;
    fs::path target = path;
    // Users link configuration files into folders of their own; keep the link.
    if (fs::is_symlink(fs::symlink_status(path, ec)) && fs::exists(path, ec)) {
        target = fs::canonical(path, ec);
        if (ec) return writeError(path, ec.message());
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) return writeError(path, ec.message());

    TemporaryFile temporary;
    for (int attempt = 0; temporary.fd < 0; ++attempt) {
        const fs::path name = temporaryName(target);
        // 0666 lets the umask decide, as for any new file of the user's.
        temporary.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary.fd >= 0)
            temporary.path = name;
        else if (errno != EEXIST || attempt > 100)
            return writeError(path, systemReason(errno));
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(temporary.fd, existing.st_mode & 07777);

    for (size_t done = 0; done < contents.size();) {
        const ssize_t n = ::write(temporary.fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return writeError(path, systemReason(n < 0 ? errno : ENOSPC));
        done += static_cast<size_t>(n);
    }
    if (::fsync(temporary.fd) != 0) return writeError(path, systemReason(errno));
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) return writeError(path, systemReason(errno));
    if (::rename(temporary.path.c_str(), target.c_str()) != 0)
        return writeError(path, systemReason(errno));
    temporary.path.clear();
    // Makes the rename itself survive a crash of the system; a failure here loses nothing.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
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
