/*
 * Cuts playlist bytes into entries a piece at a time, writes entries back as CR LF lines, and
 * reads and writes .VPL files through that parser and an atomic replace. readPlaylistFile opens
 * the path non-blocking and refuses anything but a regular file. It then feeds fixed chunks to one
 * PlaylistParser until end of file, a NUL or the entry bound, and turns the parser's dropped and
 * full results into one notice. The parser carries a partial line, a pending CR and an overlong
 * mark between pieces, so feed may be called any number of times before finish.
 */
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

#include "platform/base/XdgFolders.h"
#include "platform/system/AtomicFile.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPlaylistExtension = ".VPL";
constexpr size_t kReadChunk = size_t{64} << 10;

// Closes the descriptor on every return of readPlaylistFile, early failures included.
struct Descriptor {
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
};

PlaylistRead failedRead(std::string error) {
    PlaylistRead read;
    read.error = std::move(error);
    return read;
}

}  // namespace

bool PlaylistParser::feed(std::string_view piece) {
    if (ended_) return false;
    // Only the text before the first NUL is cut into lines; the NUL then ends the text once this
    // piece is done.
    const size_t nul = piece.find('\0');
    const std::string_view text = piece.substr(0, nul);
    size_t start = 0;
    // A CR that ended the previous piece pairs with an LF first here: "a\r" then "\nb" gives "a"
    // and "b", with no empty entry between.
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
            // Once a line would pass kMaxPlaylistEntry its bytes are released and later parts are
            // skipped, so at its end it is only counted as dropped.
            if (!overlong_ && line_.size() + part.size() > kMaxPlaylistEntry) {
                overlong_ = true;
                std::string().swap(line_);
            }
            if (!overlong_) line_.append(part);
        }
        if (end == std::string_view::npos) break;
        endLine();
        // endLine met the entry bound, so the text ends and the rest of the bytes are ignored.
        if (full_) return false;
        if (text[end] == '\r') {
            if (end + 1 == text.size()) {
                // With a NUL in this piece the text has already ended, so no LF can follow the CR.
                afterCR_ = nul == std::string_view::npos;
                start = end + 1;
                continue;
            }
            // CR LF is one end; a lone CR is one end, and the next byte starts a new line.
            start = end + (text[end + 1] == '\n' ? 2 : 1);
        } else {
            start = end + 1;
        }
    }
    // A line cut off by the NUL still counts, as it would at finish.
    if (nul != std::string_view::npos) {
        if (inLine_) endLine();
        ended_ = true;
        return false;
    }
    return true;
}

void PlaylistParser::endLine() {
    // An overlong line is counted as dropped even when the list is already full; only a kept entry
    // can reach the bound.
    if (overlong_) {
        ++dropped_;
    } else if (entries_.size() == kMaxPlaylistEntries) {
        full_ = true;
        ended_ = true;
    } else {
        entries_.push_back(std::move(line_));
    }
    line_.clear();
    overlong_ = false;
    inLine_ = false;
}

// After a false feed inLine_ is already cleared, so nothing more is added; otherwise a last line
// without its end is kept.
PlaylistEntries PlaylistParser::finish() {
    if (inLine_) endLine();
    ended_ = true;
    return std::move(entries_);
}

PlaylistEntries parsePlaylist(std::string_view bytes) {
    PlaylistParser parser;
    // feed's result is not needed here, because finish gives whatever was kept before the text
    // ended.
    parser.feed(bytes);
    return parser.finish();
}

std::string formatPlaylist(const PlaylistEntries& entries) {
    size_t size = 0;
    // The exact size is reserved first, so the appends below need no reallocation.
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
    // Example: "a.b/c" gives empty because the last separator follows the dot; "c:x.VPL" gives
    // ".VPL".
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    const size_t separator = path.find_last_of("/\\:");
    if (separator != std::string_view::npos && separator > dot) return {};
    return path.substr(dot);
}

bool isPlaylistFileName(std::string_view path) { return fileExtension(path) == kPlaylistExtension; }

PlaylistRead readPlaylistFile(const std::string& path) {
    // An embedded NUL would cut the path at c_str, so it is refused as an invalid argument.
    if (path.find('\0') != std::string::npos) return failedRead(cannotOpenText(path, EINVAL));
    // Non-blocking: a FIFO or a terminal must not hold the window; they read as what is there.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return failedRead(cannotOpenText(path, errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return failedRead(cannotOpenText(path, errno));
    // A folder can be opened read-only, so it is refused by its mode.
    if (S_ISDIR(st.st_mode)) return failedRead(cannotOpenText(path, EISDIR));

    // Only a regular file holds a list; anything else could wait for a writer or never end.
    if (!S_ISREG(st.st_mode))
        return failedRead("Cannot open file \"" + absolutePath(path) + "\". " + kNotARegularFile);
    // Reads go back to blocking once the file is known to be regular; if the flags cannot be read
    // they stay as they were.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags != -1) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);

    PlaylistParser parser;
    // One chunk buffer is reused for every read.
    std::string piece(kReadChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(file.fd, piece.data(), piece.size());
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failedRead(kStreamReadError);
        // Nothing after a NUL counts, so a large binary or sparse file is not read to its end.
        if (n == 0 || !parser.feed(std::string_view(piece.data(), static_cast<size_t>(n)))) break;
    }
    // The fields in order: the entries, no error, the dropped count, the full flag, and a notice
    // filled in below.
    PlaylistRead read{parser.finish(), std::nullopt, parser.dropped(), parser.full(), std::nullopt};
    std::vector<std::string> notices;
    if (read.full) notices.push_back(tooManyEntriesText(absolutePath(path)));
    if (read.dropped > 0) notices.push_back(droppedLinesText(absolutePath(path), read.dropped));
    // Both notices join with a CR into one text, the too-many-entries one first.
    for (const std::string& notice : notices)
        read.notice = read.notice ? *read.notice + "\r" + notice : notice;
    return read;
}

std::optional<std::string> writePlaylistFile(const std::string& path,
                                             const PlaylistEntries& entries) {
    const auto failure = replaceFileAtomically(path, formatPlaylist(entries), false);
    if (!failure) return std::nullopt;
    // A failure while writing the bytes gives the plain stream text; any other stage names the
    // path and the system error.
    if (failure->stage == ReplaceFailure::Stage::Write) return kStreamWriteError;
    return cannotCreateText(path, failure->error);
}

std::string playlistSaveFolder(const std::string& programFolder) {
    // Both write and search permission are needed to create a file in the folder.
    if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK | X_OK) == 0) {
        return programFolder;
    }
    const std::string folder = xdgDataHome() + "/vuro/";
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

std::string tooManyEntriesText(const std::string& path) {
    return "列表文件 \"" + path + "\" 超过 " + std::to_string(kMaxPlaylistEntries) +
           " 行，只读入前 " + std::to_string(kMaxPlaylistEntries) + " 行";
}

std::string systemErrorText(int error) { return trimErrorText(std::strerror(error)); }

std::string trimErrorText(std::string text) {
    const size_t keep = text.find_last_not_of(" \t\r\n.");
    // When every character is trimmed the whole text goes: "." gives "".
    text.erase(keep == std::string::npos ? 0 : keep + 1);
    return text;
}

std::string absolutePath(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        const auto here = std::filesystem::current_path(ec);
        // If the current folder cannot be found the path stays relative and is only normalised.
        if (!ec) p = here / p;
    }
    return p.lexically_normal().string();
}
