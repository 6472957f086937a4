/*
 * Reads and rewrites INI profile files on disk around the text edits of ProfileText. Reads go
 * through readWhole, which returns the text cached for a path while stat reports the same Version,
 * and otherwise calls readFile, which refreshes the cache and counts the disk read. Every write
 * goes through editFile: resolve a symbolic link to its target, read, apply the edit to the text,
 * and only when that changes something let replaceFile write a temporary file beside the target
 * and rename it over. The cache is process-wide and guarded by its mutex; nothing serialises two
 * edits of the same file.
 */
#include "platform/profile/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/profile/ProfileText.h"

namespace profile {
namespace {

enum class ReadResult { Ok, Missing, Failed };

// The identity of a file's contents as the system reports it: a write changes the size or the
// times, a replacement the inode.
struct Version {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const Version& a, const Version& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

Version versionOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The text of every profile file read so far, by path, with the version it was read from: a
// device opens many files in a row and each open looks at the profile.
struct Cache {
    std::mutex m;
    std::map<std::string, std::pair<Version, std::string>> files;
    // Counts reads from disk only, not cache hits; profileFileReads reports it.
    unsigned long reads = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

ReadResult readFile(const std::string& path, std::string& text) {
    text.clear();
    // Non-blocking, so that a FIFO or a device never holds the caller; refused once fstat shows it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // A file that does not exist is Missing, which lets editFile create it; every other open
    // failure is Failed.
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    // The size limit is checked here before reading and again during the reads, since the file can
    // grow between fstat and the last read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileSize) {
        ::close(fd);
        return ReadResult::Failed;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Once the file is known to be regular, blocking mode is restored for the reads below; if
    // F_GETFL fails, the descriptor stays non-blocking.
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error other than EINTR, or a total above kMaxProfileSize, discards the partial
        // text, so a caller never gets half a file.
        if (n < 0 || text.size() + static_cast<size_t>(std::max<ssize_t>(n, 0)) >
                         static_cast<size_t>(kMaxProfileSize)) {
            ::close(fd);
            text.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    Cache& c = cache();
    std::lock_guard lock(c.m);
    ++c.reads;
    // The stored version is the one fstat took before reading, keyed by the path exactly as passed
    // in.
    c.files[path] = {versionOf(st), text};
    return ReadResult::Ok;
}

ReadResult readWhole(const std::string& path, std::string& text) {
    struct stat st {};
    // Only a regular file that stat can see is looked up. The cached text is used only when
    // device, inode, size and both times all match, so a rename over the file, or any write that
    // moves the size or a time, forces a fresh read.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        Cache& c = cache();
        std::lock_guard lock(c.m);
        auto it = c.files.find(path);
        if (it != c.files.end() && it->second.first == versionOf(st)) {
            text = it->second.second;
            return ReadResult::Ok;
        }
    }
    return readFile(path, text);
}

// The file a write replaces: a symbolic link's target, so that the link stays a link.
std::string writeTarget(const std::string& path) {
    struct stat st {};
    // Only a link is resolved, and realpath follows every link in a chain. When realpath fails,
    // the path itself is written.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) return resolved;
    }
    return path;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    // An existing entry ends the recursion, true only for a folder. Otherwise the parent is made
    // first, so "a/b/c" creates "a", then "a/b", then "a/b/c"; EEXIST covers a folder made by
    // someone else in between.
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
        // A write of zero bytes would repeat forever, so it fails like an error does.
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
    // O_EXCL never opens an existing file. A taken name (EEXIST) moves the counter on, for up to
    // 100 tries, while any other error gives up at once. Names look like "prefs.ini.tmp-4242-0".
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    // A replaced file keeps its permission bits, and a new one gets 0666 less the umask. EPERM
    // from fchmod is tolerated, so the write still goes ahead.
    if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0 || errno == EPERM;
    // fsync comes before close and rename, so the renamed file holds every byte; each result is
    // combined with ok, so a later failure still counts after a good write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the target stays as it was.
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

unsigned long profileFileReads() {
    Cache& c = cache();
    std::lock_guard lock(c.m);
    return c.reads;
}

std::optional<std::string> readProfileString(const std::string& file, std::string_view section,
                                             std::string_view key) {
    std::string text;
    if (readWhole(file, text) != ReadResult::Ok) return std::nullopt;
    return findValue(text, section, key);
}

bool writeProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    // A name or value that cannot be written as one line is refused before the file is touched.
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
