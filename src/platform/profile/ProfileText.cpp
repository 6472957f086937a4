/*
 * Splits profile text into line views without copying, each keeping its own line end, and edits it
 * by rebuilding the output line by line. locate makes the one pass every public function starts
 * from: it finds the first matching section header, where that section ends, its last non-blank
 * line and the first matching key inside it. findValue reads from that location. withValue,
 * withoutKey and withoutSection copy every line except the ones they replace, insert or drop. The
 * isWritable checks reject names whose written line classify would read back differently.
 */
#include "platform/profile/ProfileText.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/base/Text.h"

namespace profile {
namespace {

struct Line {
    std::string_view content;  // without the line end
    std::string_view end;      // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            break;
        }
        // CR belongs to the end only when it directly precedes the LF: "a\r\nb" gives {"a",
        // "\r\n"} and {"b", ""}. An empty text gives no lines, and a text ending in LF gives no
        // empty last line.
        size_t contentEnd = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
        lines.push_back(
            {text.substr(start, contentEnd - start), text.substr(contentEnd, lf + 1 - contentEnd)});
        start = lf + 1;
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

Parsed classify(std::string_view content, bool firstLine) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark is skipped only on the first line, so a header right after it still
    // reads as a header.
    if (firstLine && content.starts_with(kBom)) content.remove_prefix(kBom.size());
    std::string_view s = trim(content);
    if (s.starts_with('[')) {
        s.remove_prefix(1);
        // The name runs to the first ']', or to the end of the line when there is none, and is
        // trimmed: "[ Main ]" names "Main". Headers are checked before comments.
        return {Kind::Section, trim(s.substr(0, s.find(']'))), {}};
    }
    if (s.starts_with(';')) return {};
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return {};
    // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c".
    return {Kind::Key, trim(s.substr(0, eq)), trim(s.substr(eq + 1))};
}

struct Location {
    std::vector<Line> lines;
    bool sectionFound = false;
    size_t sectionLine = 0;   // the header
    size_t sectionEnd = 0;    // the next header, or lines.size()
    size_t lastNonBlank = 0;  // the section's last non-blank line (the header at least)
    std::optional<size_t> keyLine;
};

Location locate(std::string_view text, std::string_view section, std::string_view key) {
    section = trim(section);
    key = trim(key);
    Location at;
    at.lines = splitLines(text);
    for (size_t i = 0; i < at.lines.size(); ++i) {
        Parsed p = classify(at.lines[i].content, i == 0);
        if (!at.sectionFound) {
            // Lines before the matching header are never key candidates, and a later header with
            // the same name is never reached, since the scan stops at the next header of any name.
            if (p.kind == Kind::Section && sameTextIgnoringCase(p.name, section)) {
                at.sectionFound = true;
                at.sectionLine = at.lastNonBlank = i;
                at.sectionEnd = at.lines.size();
            }
            continue;
        }
        if (p.kind == Kind::Section) {
            at.sectionEnd = i;
            break;
        }
        if (!trim(at.lines[i].content).empty()) at.lastNonBlank = i;
        // An empty key matches nothing, which lets withoutSection use locate for the section
        // alone; only the first matching key counts.
        if (!at.keyLine && p.kind == Kind::Key && !key.empty() &&
            sameTextIgnoringCase(p.name, key)) {
            at.keyLine = i;
        }
    }
    return at;
}

std::string_view lineEndOf(const std::vector<Line>& lines) {
    // New lines copy the first line's ending, so a CRLF file stays CRLF; they use LF when the text
    // is empty or is a single line without an end.
    if (!lines.empty() && !lines.front().end.empty()) return lines.front().end;
    return "\n";
}

void append(std::string& out, const Line& line) {
    out.append(line.content);
    out.append(line.end);
}

bool hasLineBreak(std::string_view s) {
    // The explicit length keeps the NUL in the set; a plain literal would stop before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
    Location at = locate(text, section, key);
    if (!at.keyLine) return std::nullopt;
    std::string_view value = classify(at.lines[*at.keyLine].content, *at.keyLine == 0).value;
    // One matching pair of quotes is removed: 'x' gives x, a value that opens with one quote kind
    // and closes with the other stays as it is, and a lone quote is kept because the size must be
    // at least two.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    Location at = locate(text, section, key);
    const std::string_view nl = lineEndOf(at.lines);
    // The key is written trimmed; the value is written as given.
    const std::string keyLine = std::string(trim(key)) + "=" + std::string(value);
    std::string out;
    out.reserve(text.size() + keyLine.size() + section.size() + 8);

    if (at.keyLine) {
        for (size_t i = 0; i < at.lines.size(); ++i) {
            if (i == *at.keyLine) {
                out += keyLine;
                out += at.lines[i].end;
            } else {
                append(out, at.lines[i]);
            }
        }
        return out;
    }
    if (at.sectionFound) {
        for (size_t i = 0; i < at.lines.size(); ++i) {
            append(out, at.lines[i]);
            // The new line goes after the section's last non-blank line, before any blank lines
            // that separate it from the next header: "[a]\nx=1\n\n[b]\n" plus y becomes
            // "[a]\nx=1\ny=v\n\n[b]\n". If that line is the file's last and has no end, an end is
            // added first.
            if (i == at.lastNonBlank) {
                if (at.lines[i].end.empty()) out += nl;
                out += keyLine;
                out += nl;
            }
        }
        return out;
    }
    out.append(text);
    if (!at.lines.empty() && at.lines.back().end.empty()) out += nl;
    out += "[";
    out += trim(section);
    out += "]";
    out += nl;
    out += keyLine;
    out += nl;
    return out;
}

std::string withoutKey(std::string_view text, std::string_view section, std::string_view key) {
    Location at = locate(text, section, key);
    if (!at.keyLine) return std::string(text);
    std::string out;
    for (size_t i = 0; i < at.lines.size(); ++i) {
        if (i != *at.keyLine) append(out, at.lines[i]);
    }
    return out;
}

std::string withoutSection(std::string_view text, std::string_view section) {
    Location at = locate(text, section, {});
    if (!at.sectionFound) return std::string(text);
    std::string out;
    for (size_t i = 0; i < at.lines.size(); ++i) {
        // The header and every line up to the next header are dropped, blank lines and comments
        // included; everything after is kept.
        if (i < at.sectionLine || i >= at.sectionEnd) append(out, at.lines[i]);
    }
    return out;
}

bool isWritableSection(std::string_view section) {
    return !trim(section).empty() && !hasLineBreak(section) &&
           section.find(']') == std::string_view::npos;
}

bool isWritableKey(std::string_view key) {
    std::string_view k = trim(key);
    // The '=' check covers the untrimmed key, while the '[' and ';' checks look past leading
    // blanks, as classify does.
    return !k.empty() && !hasLineBreak(key) && key.find('=') == std::string_view::npos &&
           !k.starts_with('[') && !k.starts_with(';');
}

bool isWritableValue(std::string_view value) { return !hasLineBreak(value); }

}  // namespace profile
