// The text of an INI profile file, edited in memory with the rules of the profile functions:
// sections "[name]" and "key=value" lines, names matched without regard to letter case (ASCII),
// surrounding blanks ignored, the first matching section and key win, lines starting with ';'
// are comments. Every line that an edit does not touch keeps its bytes, its line end included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace profile {

// The value of `key` in `section`, blanks trimmed and one pair of surrounding quotes removed;
// nothing when the section or key is missing.
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// `text` with `key` in `section` set to `value`: the key's line is replaced by "key=value", or the
// line is added after the last non-blank line of the section, or the section is added at the end.
// New lines end like the file's first line (LF for an empty text).
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

// `text` without the key's line (unchanged when the key is missing).
std::string withoutKey(std::string_view text, std::string_view section, std::string_view key);

// `text` without the section: its header and every line up to the next section.
std::string withoutSection(std::string_view text, std::string_view section);

// True when a name or value can be written as one line: no CR, no LF, no NUL; a key must be
// non-empty without '=' and without a leading '[' or ';'; a section must be non-empty without ']'.
bool isWritableSection(std::string_view section);
bool isWritableKey(std::string_view key);
bool isWritableValue(std::string_view value);

}  // namespace profile
