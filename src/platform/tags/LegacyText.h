// Text in tags that declare no encoding (ID3v1, ID3v2 frames marked Latin-1, RIFF INFO) as the
// tagger meant it. Such fields hold whatever the tagger's system code page was: Latin-1 in the
// West, GBK on older Chinese systems, and UTF-8 from some newer taggers.
//
// Threads: any; no shared state.
#pragma once

#include <string>
#include <string_view>

// The bytes as UTF-8 text, read as the first of these that fits (docs/DESKTOP.md gives the why):
//   1. plain ASCII, or valid UTF-8 with at least one multi-byte sequence: as UTF-8;
//   2. valid GBK holding at least one CJK character, unless read as Latin-1 every run of
//      non-ASCII bytes is one or two accented letters inside a Latin word: as GBK;
//   3. otherwise as Latin-1, which never fails.
std::string decodeLegacyText(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);
