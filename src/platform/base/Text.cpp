/*
 * One byte-wise lower() that shifts only A to Z backs all three helpers, so bytes 0x80 and above,
 * including UTF-8, always compare and copy as themselves.
 */
#include "platform/base/Text.h"

#include <algorithm>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal also compares lengths, so "ab" and "ABC" differ instead of
    // matching on the shorter prefix.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool hasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}
