// Profile files with the semantics of GetPrivateProfileString / WritePrivateProfileString:
// create or replace one key in a section, leaving every other line of the file as it was.
//
// Threads: any thread; calls on the same file from several threads at once are not serialised.
// Writes go to a temporary file beside the target, renamed over it only when every byte is
// written, so a failed write leaves the old file as it was. A symbolic link is written through
// to its target. Missing folders of the path are created.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace profile {

// A profile holds a few dozen short lines; a file larger than this is not one, and is treated as
// a file that cannot be read rather than read in full on every look-up.
inline constexpr long kMaxProfileSize = 4L << 20;

// Only a regular file is a profile: a FIFO, a device or a folder is refused without waiting on
// it, as a file that cannot be read. A file is read once and again only when it has changed
// (its inode, size, modification or change time); until then its text is kept.

// The value of `key` in `section` of `file`; nothing when the file, section or key is missing
// or the file cannot be read.
std::optional<std::string> readProfileString(const std::string& file, std::string_view section,
                                             std::string_view key);

// Creates or replaces the key (creating the section and the file when missing). Returns false,
// with the file unchanged, when it cannot be read or written or a name cannot be written.
bool writeProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);

// Removes the key's line, or the whole section. Returns true when the file is as asked (also when
// there was nothing to remove), false when it could not be written.
bool deleteProfileKey(const std::string& file, std::string_view section, std::string_view key);
bool deleteProfileSection(const std::string& file, std::string_view section);

// How many times a profile file has been read from disk in this process (for diagnostics).
unsigned long profileFileReads();

}  // namespace profile
