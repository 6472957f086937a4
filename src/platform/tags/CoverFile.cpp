/*
 * Writes embedded cover pictures as files named cover-<pid>-<n>.<ext> in a cache folder. On the
 * first write into each folder, it deletes the covers of processes that are no longer running.
 * Each file is deleted when its CoverFile, which is shared through a shared_ptr, is destroyed.
 */
#include "platform/tags/CoverFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/base/XdgFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "cover-";

// The picture's kind from its first bytes; a tagger's declared MIME type is often wrong.
const char* extensionFor(std::string_view picture) {
    struct Magic {
        std::string_view start;
        const char* extension;
    };
    static constexpr Magic kinds[] = {
        {"\xFF\xD8\xFF", "jpg"}, {"\x89PNG\r\n\x1A\n", "png"}, {"GIF8", "gif"}, {"BM", "bmp"}};
    for (const Magic& kind : kinds)
        if (picture.starts_with(kind.start)) return kind.extension;
    // The size check keeps substr(8, 4) within the bytes, so a short "RIFF" start yields nullptr.
    if (picture.size() > 12 && picture.starts_with("RIFF") && picture.substr(8, 4) == "WEBP")
        return "webp";
    return nullptr;
}

// kill with signal 0 only probes; EPERM means the process exists under another user, so only ESRCH
// counts as gone.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// cover-<pid>-<n>.<ext> of a player that has gone: a crash or a kill left it behind.
void removeOrphans(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix)) continue;
        // atol reads the digits after the prefix, so a name such as "cover-x.png" gives 0 and is
        // skipped by pid > 0.
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + kPrefix.size()));
        if (pid > 0 && pid != ::getpid() && !processRuns(pid)) fs::remove(entry.path(), error);
    }
}

// The set remembers folders for the whole process, and the mutex serialises callers on different
// threads.
void tidyOnce(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> tidied;
    std::lock_guard guard(lock);
    if (tidied.insert(folder).second) removeOrphans(folder);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A write interrupted by a signal is retried, and a short write continues from where it
        // stopped.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::shared_ptr<const CoverFile> CoverFile::write(const std::string& folder,
                                                  std::string_view picture) {
    const char* extension = extensionFor(picture);
    if (!extension || folder.empty()) return nullptr;
    std::error_code error;
    fs::create_directories(folder, error);
    tidyOnce(folder);

    static std::atomic<unsigned> counter{0};
    // The atomic counter gives every write in this process a new number, so names never repeat
    // while the process runs.
    const std::string path = folder + "/" + std::string(kPrefix) + std::to_string(::getpid()) +
                             "-" + std::to_string(++counter) + "." + extension;
    // O_EXCL fails when the name already exists, for example one left by an earlier process with
    // the same pid; the write then gives null. O_NOFOLLOW also refuses a symlink in that place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    const bool written = writeAll(fd, picture);
    // A failed close or a partial write deletes the half-written file.
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return nullptr;
    }
    // The constructor is private, so make_shared can't reach it, and new is used instead.
    return std::shared_ptr<const CoverFile>(new CoverFile(path));
}

CoverFile::~CoverFile() { ::unlink(path_.c_str()); }

std::string defaultCoverFolder() { return xdgCacheHome() + "/vuro"; }
