#include "platform/profile/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/profile/ProfileText.h"

namespace profile {
namespace {

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWhole(const std::string& path, std::string& text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// The file a write replaces: a symbolic link's target, so that the link stays a link.
std::string writeTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) return resolved;
    }
    return path;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `text` to a new file beside `path` and renames it over `path`.
bool replaceFile(const std::string& path, const std::string& text) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    if (!makeFolders(folder)) return false;

    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0 || errno == EPERM;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

template <typename Edit>
bool editFile(const std::string& file, Edit edit) {
    const std::string path = writeTarget(file);
    std::string text;
    const ReadResult read = readWhole(path, text);
    if (read == ReadResult::Failed) return false;
    std::string edited = edit(text);
    // Nothing to change (a value already there, a key already gone): the file is as asked.
    if (edited == text && (read == ReadResult::Ok || edited.empty())) return true;
    return replaceFile(path, edited);
}

}  // namespace

std::optional<std::string> readProfileString(const std::string& file, std::string_view section,
                                             std::string_view key) {
    std::string text;
    if (readWhole(file, text) != ReadResult::Ok) return std::nullopt;
    return findValue(text, section, key);
}

bool writeProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (!isWritableSection(section) || !isWritableKey(key) || !isWritableValue(value)) {
        return false;
    }
    return editFile(file,
                    [&](const std::string& text) { return withValue(text, section, key, value); });
}

bool deleteProfileKey(const std::string& file, std::string_view section, std::string_view key) {
    return editFile(file, [&](const std::string& text) { return withoutKey(text, section, key); });
}

bool deleteProfileSection(const std::string& file, std::string_view section) {
    return editFile(file, [&](const std::string& text) { return withoutSection(text, section); });
}

}  // namespace profile
