/*
 * Rewrites the [Default Applications] group of a MIME defaults list. The text is split into lines,
 * and the group is found or appended. Keys that match a requested type are replaced in place, and
 * the other types are inserted after the group's last entry. The lines are then joined again, and
 * whether the text ended with a newline is kept.
 */
#include "platform/system/MimeAppsList.h"

#include <algorithm>

namespace {

constexpr std::string_view groupHeader = "[Default Applications]";

// Strips spaces, tabs and CR from both ends, and a line of only those gives empty: "  a=b\r"
// becomes "a=b".
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The key of an entry line; empty for comments, blank lines and group headers.
std::string_view keyOf(std::string_view line) {
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#' || content.front() == '[') return {};
    const auto equals = content.find('=');
    if (equals == std::string_view::npos) return {};
    return trimmed(content.substr(0, equals));
}

// Any trimmed line that starts with '[' ends the group, even a malformed header.
bool isGroupHeader(std::string_view line) {
    const std::string_view content = trimmed(line);
    return !content.empty() && content.front() == '[';
}

}  // namespace

std::string setDefaultApplications(std::string_view text,
                                   const std::vector<MimeDefault>& defaults) {
    std::vector<std::string> lines;
    // The loop stops once start reaches the size, so "a\nb\n" gives two lines and not an empty
    // third; the final newline is recorded apart in endsWithNewline.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The last line keeps its missing newline unless something is added after it.
    bool endsWithNewline = text.empty() || text.back() == '\n';
    // A file written with CR LF gets CR LF on the lines added to it.
    const bool crlf = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r';
    // Only the CR is stored, because the '\n' is added when the lines are joined.
    const std::string eol = crlf ? "\r" : "";

    // The first matching header is used; trimming lets an indented header, or one that ends in CR,
    // still match.
    size_t header = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return trimmed(l) == groupHeader; }) -
                    lines.begin();
    if (header == lines.size()) {
        // A blank line separates the new group unless the text is empty or already ends in a blank
        // line.
        if (!lines.empty() && !trimmed(lines.back()).empty()) lines.push_back(eol);
        lines.push_back(std::string(groupHeader) + eol);
        header = lines.size() - 1;
        endsWithNewline = true;
    }
    size_t end = header + 1;
    while (end < lines.size() && !isGroupHeader(lines[end])) ++end;

    std::vector<bool> placed(defaults.size(), false);
    // Starting at the header means that a group with no entries gets its new lines right below the
    // header.
    size_t lastEntry = header;
    for (size_t i = header + 1; i < end; ++i) {
        const std::string key(keyOf(lines[i]));  // a copy: the line may be replaced below
        if (key.empty()) continue;
        lastEntry = i;
        for (size_t d = 0; d < defaults.size(); ++d) {
            if (key != defaults[d].first) continue;
            // The line can't be empty here because its key is not, and a CR ending is carried
            // over. When two defaults name the same type, the later one is left on the line.
            const bool cr = lines[i].back() == '\r';
            lines[i] = defaults[d].first + "=" + defaults[d].second + (cr ? "\r" : "");
            placed[d] = true;
        }
    }
    size_t at = lastEntry + 1;
    for (size_t d = 0; d < defaults.size(); ++d) {
        if (placed[d]) continue;
        // Appending after the old last line gives that line a '\n'. For example, "[Default
        // Applications]\na=b" plus c=d becomes "...a=b\nc=d\n".
        if (at == lines.size()) endsWithNewline = true;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++),
                     defaults[d].first + "=" + defaults[d].second + eol);
    }

    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || endsWithNewline) out += '\n';
    }
    return out;
}
