// Playlist files (.VPL): the bytes of a list on disk, and reading and writing them.
// No Qt here, so that the parser can be fuzzed and measured on its own.
//
// Entries are byte strings and are never decoded: a name that is not valid UTF-8 survives.
// Every function runs on the caller's thread and blocks for the file's I/O; none throws on bad
// input. Failures come back as the text the error box shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using PlaylistEntries = std::vector<std::string>;

// The entries of a file's bytes. A line ends at CR, LF or CR LF; LF CR is two ends, so it leaves
// an empty entry between them. A NUL ends the text. The last line counts without an end; empty
// lines count; bytes are kept as they are.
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
};

// Reads the file up to its first NUL. Opening never waits on a FIFO or a device.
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
std::string cannotOpenText(const std::string& path, int error);
std::string cannotCreateText(const std::string& path, int error);

// The system's text for an error code, without trailing blanks, line ends and full stops.
std::string systemErrorText(int error);
std::string trimErrorText(std::string text);

// The path made absolute against the current folder, "." and ".." resolved by name only.
std::string absolutePath(const std::string& path);
