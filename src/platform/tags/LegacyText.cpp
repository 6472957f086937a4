#include "platform/tags/LegacyText.h"

#include <iconv.h>

#include <cerrno>
#include <optional>

namespace {

bool isAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return false;
    return true;
}

bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Latin-1's letters: À..ÿ without the multiplication and division signs.
bool isLatin1Letter(unsigned char c) { return c >= 0xC0 && c != 0xD7 && c != 0xF7; }

std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The bytes decoded strictly as GBK; nothing when any byte sequence is not GBK.
std::optional<std::string> gbkToUtf8(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(bytes);
    std::string out(bytes.size() * 2 + 4, '\0');  // a GBK pair becomes at most three UTF-8 bytes
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // ID3v1's fixed 30-byte fields often cut the last character in half: drop its lead byte.
    const bool cutAtEnd = result == static_cast<size_t>(-1) && errno == EINVAL && inLeft == 1;
    const bool complete = (result != static_cast<size_t>(-1) && inLeft == 0) || cutAtEnd;
    iconv_close(cd);
    if (!complete) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// CJK ideographs, CJK punctuation, kana, fullwidth forms: what GBK's double-byte half holds.
bool holdsCjkCharacter(std::string_view utf8) {
    for (size_t i = 0; i + 2 < utf8.size(); ++i) {
        const unsigned char lead = utf8[i];
        if (lead < 0xE0 || lead >= 0xF0) continue;  // BMP characters from U+0800 take three bytes
        const char32_t cp = (char32_t(lead & 0x0F) << 12) | (char32_t(utf8[i + 1] & 0x3F) << 6) |
                            char32_t(utf8[i + 2] & 0x3F);
        if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
            (cp >= 0xFF00 && cp <= 0xFFEF))
            return true;
        i += 2;
    }
    return false;
}

// Read as Latin-1, each run of non-ASCII bytes is one or two accented letters that touch an
// ASCII letter: "Björk", "Café", "coração". GBK text has runs of whole characters, and most
// of its bytes are no Latin-1 letters at all.
bool looksLikeLatinWords(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80) {
            if (!isLatin1Letter(bytes[end])) return false;
            ++end;
        }
        if (end - i > 2) return false;
        const bool letterBefore = i > 0 && isAsciiLetter(bytes[i - 1]);
        const bool letterAfter = end < bytes.size() && isAsciiLetter(bytes[end]);
        if (!letterBefore && !letterAfter) return false;
        i = end;
    }
    return true;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = bytes[i];
        size_t length = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string decodeLegacyText(std::string_view bytes) {
    if (isAscii(bytes) || isValidUtf8(bytes)) return std::string(bytes);
    if (!looksLikeLatinWords(bytes)) {
        std::optional<std::string> gbk = gbkToUtf8(bytes);
        if (gbk && holdsCjkCharacter(*gbk)) return *gbk;
    }
    return latin1ToUtf8(bytes);
}
