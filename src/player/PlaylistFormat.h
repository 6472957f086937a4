// Playlist files (.VPL): the bytes of a list on disk, and reading and writing them.
// No Qt here, so that the parser can be fuzzed and measured on its own.
//
// Entries are byte strings and are never decoded: a name that is not valid UTF-8 survives.
// Every function runs on the caller's thread and blocks for the file's I/O; none throws on bad
// input. Failures come back as the text the error box shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using PlaylistEntries = std::vector<std::string>;

// The longest entry kept: the system's limit for a path. A longer line names no file, and kept
// whole (megabytes of it) it would freeze every showing of the list.
inline constexpr std::size_t kMaxPlaylistEntry = 4095;

// The most entries a list file gives. A list is played by hand, a track at a time; millions of
// lines are no list of anyone's, and each entry costs memory and time in every showing of it.
inline constexpr std::size_t kMaxPlaylistEntries = 100000;

// Cuts bytes into entries as they come, so that a file is read a piece at a time. A line ends at
// CR, LF or CR LF (also when CR and LF come in two pieces); LF CR is two ends, so it leaves an
// empty entry between them. A NUL ends the text: nothing after it is looked at. The last line
// counts without an end; empty lines count; bytes are kept as they are. A line longer than
// kMaxPlaylistEntry is dropped, and counted, without its bytes ever being held. Once
// kMaxPlaylistEntries are kept, a further entry ends the text (full() tells).
class PlaylistParser {
  public:
    // Takes the next piece; false once a NUL or the entry bound has ended the text (more pieces
    // change nothing).
    bool feed(std::string_view piece);
    // Ends the text and gives the entries.
    PlaylistEntries finish();
    std::size_t dropped() const { return dropped_; }
    bool full() const { return full_; }

  private:
    void endLine();

    PlaylistEntries entries_;
    std::string line_;
    bool inLine_ = false;    // bytes of a line without its end yet
    bool overlong_ = false;  // the line in progress is being dropped
    bool afterCR_ = false;   // a CR ended the last piece: an LF first in the next one is its pair
    bool ended_ = false;
    bool full_ = false;  // an entry beyond kMaxPlaylistEntries came and ended the text
    std::size_t dropped_ = 0;
};

// The entries of a file's bytes, as PlaylistParser cuts them.
PlaylistEntries parsePlaylist(std::string_view bytes);

// Each entry followed by CR LF; an empty list is no bytes at all.
std::string formatPlaylist(const PlaylistEntries& entries);

// From the last "." to the end when that "." follows the last "/", "\" and ":"; otherwise empty.
std::string_view fileExtension(std::string_view path);

// Only ".VPL" exactly, case included, is taken for a playlist.
bool isPlaylistFileName(std::string_view path);

struct PlaylistRead {
    PlaylistEntries entries;
    std::optional<std::string> error;  // set: nothing was read
    std::size_t dropped = 0;           // lines longer than kMaxPlaylistEntry left out
    bool full = false;                 // the file holds more than kMaxPlaylistEntries entries
    // Set when lines were left out: one message for the user, naming the file.
    std::optional<std::string> notice;
};

// Reads the file a piece at a time, up to its first NUL. Only a regular file is read; a FIFO,
// a device or a folder is refused before anything could wait on it.
PlaylistRead readPlaylistFile(const std::string& path);

// Replaces the file at path only once the whole list is written: the bytes go to a temporary
// file beside it, which is renamed over it. A link is written through; an existing file keeps
// its mode. Folders are not made. On failure the old file is as it was and the error is returned.
std::optional<std::string> writePlaylistFile(const std::string& path,
                                             const PlaylistEntries& entries);

// Where a playlist is saved: the program's folder when the user may write there, else the
// user's data folder for the player, made if missing. Ends in "/".
std::string playlistSaveFolder(const std::string& programFolder);

// The file a typed name is saved to: the name used as typed, ".VPL" appended.
inline std::string playlistSavePath(const std::string& folder, const std::string& name) {
    return folder + name + ".VPL";
}

// The error texts the user sees.
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kNotARegularFile = "Not a regular file";
std::string cannotOpenText(const std::string& path, int error);
std::string cannotCreateText(const std::string& path, int error);
std::string droppedLinesText(const std::string& path, std::size_t count);
std::string tooManyEntriesText(const std::string& path);

// The system's text for an error code, without trailing blanks, line ends and full stops.
std::string systemErrorText(int error);
std::string trimErrorText(std::string text);

// The path made absolute against the current folder, "." and ".." resolved by name only.
std::string absolutePath(const std::string& path);
