// Byte-string rules every layer shares. ASCII only: names, keys and extensions here are ASCII
// words, and any other byte must compare as itself.
#pragma once

#include <string>
#include <string_view>

// Equal but for the letter case of ASCII letters.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// ASCII letters in lower case, every other byte as it is.
std::string lowerAscii(std::string_view text);

// Whether text holds a control character (below 0x20, or DEL): such a name is never a path, a
// share or a key a user meant, and would break the line formats it is written into.
bool hasControlCharacters(std::string_view text);
