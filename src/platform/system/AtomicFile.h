// Whole-file reads and writes that report failures as texts for the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Replaces the file at path with contents: a temporary file in the same folder is written,
// flushed and renamed over it, so that a reader sees the old file or the new one, never a part.
// A file that exists keeps its permissions; a symbolic link is written through, not replaced.
// Missing folders are made. Returns the error text, naming the file, on failure.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view contents);

// Reads the whole file into contents. A missing file is no error: it reads as empty text.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string& contents);

// "Failed to write '<path>': <reason>" and its sibling for reading.
std::string writeError(const std::filesystem::path& path, const std::string& reason);
std::string readError(const std::filesystem::path& path, const std::string& reason);
