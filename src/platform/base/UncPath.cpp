/*
 * Parses \\host\share\path names in four steps: meantAsUnc checks the prefix, splitParts cuts the
 * rest at either separator, the valid* checks vet the host, the share and each later part, and
 * parseUnc joins those later parts with "/". One bad part makes the whole name nullopt.
 */
#include "platform/base/UncPath.h"

#include <vector>

#include "platform/base/Text.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Letters, digits, "-", "_", "." and non-ASCII (a Windows computer name may be Chinese); no
// character that a URL or libsmbclient reads as syntax (user@, :port, ?options, %xx).
bool validHost(std::string_view host) {
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (unsigned char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.' || c >= 0x80;
        if (!ok) return false;
    }
    return true;
}

// The characters Windows refuses in a share name.
bool validShare(std::string_view share) {
    return !share.empty() && !hasControlCharacters(share) &&
           share.find_first_of("\"[]:|<>+=;,?*") == std::string_view::npos;
}

bool validPart(std::string_view part) {
    return !part.empty() && part != "." && part != ".." && !hasControlCharacters(part);
}

std::vector<std::string_view> splitParts(std::string_view rest) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        // Empty parts are kept: "a\\b" gives "a", "", "b", and a trailing separator gives a final
        // empty part, which validPart then refuses.
        parts.push_back(rest.substr(0, end));
        if (end == rest.size()) return parts;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

bool meantAsUnc(std::string_view name) { return name.starts_with("\\\\"); }

std::optional<UncPath> parseUnc(std::string_view name) {
    if (!meantAsUnc(name)) return std::nullopt;
    name.remove_prefix(2);
    const auto parts = splitParts(name);
    // Fewer than three parts means no file after the share; for example, "\\srv\music" splits into
    // only "srv" and "music".
    if (parts.size() < 3 || !validHost(parts[0]) || !validShare(parts[1])) return std::nullopt;
    UncPath out{std::string(parts[0]), std::string(parts[1]), {}};
    for (size_t i = 2; i < parts.size(); ++i) {
        if (!validPart(parts[i])) return std::nullopt;
        if (i > 2) out.path += '/';
        out.path += parts[i];
    }
    return out;
}

// When path has no "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
std::string uncFileName(const UncPath& unc) { return unc.path.substr(unc.path.rfind('/') + 1); }
