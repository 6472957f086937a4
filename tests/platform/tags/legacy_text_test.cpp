/*
 * Pins down how decodeLegacyText turns tag bytes of unknown encoding into UTF-8, and which byte
 * strings isValidUtf8 accepts. Bytes that are already valid UTF-8 come out as they are. Runs of
 * CJK-looking byte pairs read as GBK, even beside ASCII words. A high byte inside a Latin word,
 * ending one or starting one reads as Latin-1, though the same bytes would also pass as GBK.
 */
#include <gtest/gtest.h>

#include "platform/tags/LegacyText.h"

TEST(LegacyText, ReadsEachFieldAsItsTaggerMeantIt) {
    struct Case {
        const char* what;
        // The raw field as a tag stores it. The GBK case cut in half expects its dangling last
        // byte dropped, not read as a Latin-1 letter.
        std::string bytes;
        // The UTF-8 text expected back.
        std::string text;
    } cases[] = {
        {"ASCII", "Hotel California", "Hotel California"},
        {"UTF-8 from a newer tagger", "\xE4\xB8\x83\xE9\x87\x8C\xE9\xA6\x99", "七里香"},
        {"GBK", "\xC6\xDF\xC0\xEF\xCF\xE3", "七里香"},
        {"GBK, a single character", "\xB0\xAE", "爱"},
        {"GBK beside ASCII words", "\xB7\xB6\xCC\xD8\xCE\xF7 Fantasy", "范特西 Fantasy"},
        {"GBK with a dash", "\xD5\xC5\xD1\xA7\xD3\xD1 - \xCE\xC7\xB1\xF0", "张学友 - 吻别"},
        {"GBK whose bytes are Latin-1 letters, apart from words", "\xC4\xE3 (You)", "你 (You)"},
        {"GBK with its last character cut in half", "\xC4\xE3\xBA\xC3\xC2", "你好"},
        // Each of these is also valid GBK with a CJK character in it.
        {"Latin-1 letter inside a word", "Bj\xF6rk", "Björk"},
        {"Latin-1 letter inside a word", "Mot\xF6rhead", "Motörhead"},
        {"Latin-1 letter ending a word", "Sigur R\xF3s", "Sigur Rós"},
        {"two Latin-1 letters in a row", "cora\xE7\xE3o", "coração"},
        {"Latin-1 capital starting a word", "\xC1g\xE6tis byrjun", "Ágætis byrjun"},
        // Not GBK at all.
        {"Latin-1 letter at the end", "Caf\xE9 del Mar", "Café del Mar"},
        {"Latin-1 symbols",
         "\xA3"
         "5 at 25\xB0",
         "£5 at 25°"},
        {"Latin-1 sign after a digit", "Opus 9 \xA7 2", "Opus 9 § 2"},
    };
    // Two cases share a label, so the failure message also carries the bytes' expected text
    // through EXPECT_EQ.
    for (const Case& c : cases) EXPECT_EQ(decodeLegacyText(c.bytes), c.text) << c.what;
}

// Accepts multibyte sequences up to four bytes long. Rejects lone Latin-1 bytes, overlong forms,
// surrogate code points, values past U+10FFFF and a sequence cut off at the end.
TEST(LegacyText, KnowsWellFormedUtf8) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5"));
    EXPECT_FALSE(isValidUtf8("\xE9t\xE9"));         // Latin-1
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE4\xB8"));          // cut short
}
