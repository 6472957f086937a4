#include "player/PlaylistFormat.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPlaylistExtension = ".VPL";
constexpr size_t kReadChunk = size_t{64} << 10;

// Closes a descriptor and removes a temporary file that never got its final name.
struct TemporaryFile {
    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
    int fd = -1;
    std::string path;
};

struct Descriptor {
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string leafOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside the target that no other save of this or another process picks at once; short,
// so that a target name near the length limit still leaves room for it.
int createTemporary(const std::string& folder, TemporaryFile& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + ".vpl-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + ".tmp";
        // 0666: the umask decides, as for any file the user makes.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.fd = fd;
            temporary.path = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The real file behind a link, so that saving keeps the user's link; a dangling link is
// replaced like a plain name.
std::string resolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string userDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user && user->pw_dir ? user->pw_dir : "/";
    }
    return std::string(home) + "/.local/share";
}

}  // namespace

bool PlaylistParser::feed(std::string_view piece) {
    if (ended_) return false;
    const size_t nul = piece.find('\0');
    const std::string_view text = piece.substr(0, nul);
    size_t start = 0;
    if (afterCR_ && !text.empty()) {
        afterCR_ = false;
        if (text[0] == '\n') start = 1;
    }
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        const std::string_view part = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty()) {
            inLine_ = true;
            if (!overlong_ && line_.size() + part.size() > kMaxPlaylistEntry) {
                overlong_ = true;
                std::string().swap(line_);
            }
            if (!overlong_) line_.append(part);
        }
        if (end == std::string_view::npos) break;
        endLine();
        if (text[end] == '\r') {
            if (end + 1 == text.size()) {
                afterCR_ = nul == std::string_view::npos;
                start = end + 1;
                continue;
            }
            start = end + (text[end + 1] == '\n' ? 2 : 1);
        } else {
            start = end + 1;
        }
    }
    if (nul != std::string_view::npos) {
        if (inLine_) endLine();
        ended_ = true;
        return false;
    }
    return true;
}

void PlaylistParser::endLine() {
    if (overlong_)
        ++dropped_;
    else
        entries_.push_back(std::move(line_));
    line_.clear();
    overlong_ = false;
    inLine_ = false;
}

PlaylistEntries PlaylistParser::finish() {
    if (inLine_) endLine();
    ended_ = true;
    return std::move(entries_);
}

PlaylistEntries parsePlaylist(std::string_view bytes) {
    PlaylistParser parser;
    parser.feed(bytes);
    return parser.finish();
}

std::string formatPlaylist(const PlaylistEntries& entries) {
    size_t size = 0;
    for (const std::string& e : entries) size += e.size() + kLineEnd.size();
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& e : entries) {
        bytes += e;
        bytes += kLineEnd;
    }
    return bytes;
}

std::string_view fileExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    const size_t separator = path.find_last_of("/\\:");
    if (separator != std::string_view::npos && separator > dot) return {};
    return path.substr(dot);
}

bool isPlaylistFileName(std::string_view path) { return fileExtension(path) == kPlaylistExtension; }

PlaylistRead readPlaylistFile(const std::string& path) {
    if (path.find('\0') != std::string::npos) return {{}, cannotOpenText(path, EINVAL)};
    // Non-blocking: a FIFO or a terminal must not hold the window; they read as what is there.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return {{}, cannotOpenText(path, errno)};
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return {{}, cannotOpenText(path, errno)};
    if (S_ISDIR(st.st_mode)) return {{}, cannotOpenText(path, EISDIR)};

    // Only a regular file holds a list; anything else could wait for a writer or never end.
    if (!S_ISREG(st.st_mode))
        return {{}, "Cannot open file \"" + absolutePath(path) + "\". " + kNotARegularFile};
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags != -1) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    PlaylistParser parser;
    std::string piece(kReadChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(file.fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {{}, kStreamReadError};
        // Nothing after a NUL counts, so a large binary or sparse file is not read to its end.
        if (n == 0 || !parser.feed(std::string_view(piece.data(), static_cast<size_t>(n)))) break;
    }
    PlaylistRead read{parser.finish(), std::nullopt, parser.dropped(), std::nullopt};
    if (read.dropped > 0) read.notice = droppedLinesText(absolutePath(path), read.dropped);
    return read;
}

std::optional<std::string> writePlaylistFile(const std::string& path,
                                             const PlaylistEntries& entries) {
    if (path.find('\0') != std::string::npos) return cannotCreateText(path, EINVAL);
    const std::string target = resolveLink(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return cannotCreateText(path, EISDIR);
    // A file the user may not write stays, even though its folder would let it be replaced.
    if (exists && ::access(target.c_str(), W_OK) != 0) return cannotCreateText(path, errno);
    if (leafOf(target).size() > NAME_MAX) return cannotCreateText(path, ENAMETOOLONG);

    TemporaryFile temporary;
    if (const int error = createTemporary(folderOf(target), temporary)) {
        return cannotCreateText(path, error);
    }
    if (exists) {
        ::fchmod(temporary.fd, existing.st_mode & 07777);
        if (::fchown(temporary.fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; the user's own new file is as good.
        }
    }
    if (!writeAll(temporary.fd, formatPlaylist(entries))) return kStreamWriteError;
    // Every byte must be on the disk before the new file takes the old one's name.
    if (::fsync(temporary.fd) != 0) return kStreamWriteError;
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) return kStreamWriteError;
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) return cannotCreateText(path, errno);
    temporary.path.clear();
    // Makes the rename itself last through a crash; failing here loses nothing.
    Descriptor folder{::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
    return std::nullopt;
}

std::string playlistSaveFolder(const std::string& programFolder) {
    if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK | X_OK) == 0) {
        return programFolder;
    }
    const std::string folder = userDataHome() + "/vuro/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows when the file is made
    return folder;
}

std::string cannotOpenText(const std::string& path, int error) {
    return "Cannot open file \"" + absolutePath(path) + "\". " + systemErrorText(error);
}

std::string cannotCreateText(const std::string& path, int error) {
    return "Cannot create file \"" + absolutePath(path) + "\". " + systemErrorText(error);
}

std::string droppedLinesText(const std::string& path, std::size_t count) {
    return "列表文件 \"" + path + "\" 中有 " + std::to_string(count) + " 行太长（超过 " +
           std::to_string(kMaxPlaylistEntry) + " 字节），不是文件路径，已略去";
}

std::string systemErrorText(int error) { return trimErrorText(std::strerror(error)); }

std::string trimErrorText(std::string text) {
    const size_t keep = text.find_last_not_of(" \t\r\n.");
    text.erase(keep == std::string::npos ? 0 : keep + 1);
    return text;
}

std::string absolutePath(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        const auto here = std::filesystem::current_path(ec);
        if (!ec) p = here / p;
    }
    return p.lexically_normal().string();
}
