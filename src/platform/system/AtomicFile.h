// Whole-file reads and writes that report failures as texts for the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Why a replacement failed. Create: the new file could not be made or put in place (nothing
// changed); Write: its bytes could not all be written (the old file stays as it was). error is
// the system's error number.
struct ReplaceFailure {
    enum class Stage { Create, Write } stage;
    int error;
};

// Replaces the file at path with contents, as writeFileAtomically below, and says why it
// failed. A folder, or a file the user may not write, is refused (EISDIR, EACCES) although the
// folder around it would let it be replaced. Missing folders are made only when asked.
std::optional<ReplaceFailure> replaceFileAtomically(const std::filesystem::path& path,
                                                    std::string_view contents, bool makeFolders);

// Replaces the file at path with contents: a temporary file in the same folder is written,
// flushed and renamed over it, so that a reader sees the old file or the new one, never a part.
// A file that exists keeps its permissions; a symbolic link is written through, not replaced.
// Missing folders are made. Returns the error text, naming the file, on failure.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents);

// The most readWholeFile takes by default: far more than any desktop entry, icon or
// mimeapps.list needs.
inline constexpr std::size_t kWholeFileLimit = std::size_t{16} << 20;

// Reads the whole file into contents. A missing file is no error: it reads as empty text. Only a
// regular file of at most maxBytes is read; anything else (a FIFO, a device, a folder, a huge
// file) is an error, found without waiting on it.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& contents,
                                         std::size_t maxBytes = kWholeFileLimit);

// "Failed to write '<path>': <reason>" and its sibling for reading.
std::string writeError(const std::filesystem::path& path, const std::string& reason);
std::string readError(const std::filesystem::path& path, const std::string& reason);
