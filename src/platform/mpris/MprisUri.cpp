#include "platform/mpris/MprisUri.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Text.h"

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Each byte that is neither unreserved nor a kept slash becomes '%' and two upper-case hex digits,
// high nibble first: a space (0x20) gives "%20", byte 0xE9 gives "%E9".
std::string percentEncoded(const std::string& bytes, bool keepSlashes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (isUnreserved(c) || (keepSlashes && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Nothing when an escape is malformed or decodes to a NUL, which no path may hold.
std::optional<std::string> percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two more characters: in "a%4" the '%' sits at index 1, and 1 + 2 is not
        // below the size 3, so the text is rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::optional<std::string> localPathOf(const std::string& rest) {
    // rest follows "file:": "///path", "//localhost/path" or (as some desktops send) "/path".
    std::string path = rest;
    // With an authority, only an empty host ("///tmp/x") or localhost in any letter case is
    // accepted, and the path starts at the slash after it: "//localhost/tmp/x" gives "/tmp/x".
    if (rest.rfind("//", 0) == 0) {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return std::nullopt;
        const std::string host = lowerAscii(rest.substr(2, slash - 2));
        if (!host.empty() && host != "localhost") return std::nullopt;
        path = rest.substr(slash);
    }
    if (path.empty() || path[0] != '/') return std::nullopt;
    return percentDecoded(path);
}

std::optional<std::string> uncPathOf(const std::string& rest) {
    // rest follows "smb:": "//[user@]host[:port]/share[/path]".
    if (rest.rfind("//", 0) != 0) return std::nullopt;
    const size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return std::nullopt;
    std::string authority = rest.substr(2, slash - 2);
    // User info and port are dropped: "//me@srv:445/share/dir/" leaves host "srv" and path
    // "share/dir/", which becomes "\\srv\share\dir" once the trailing slashes go.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    if (const size_t colon = authority.find(':'); colon != std::string::npos)
        authority = authority.substr(0, colon);
    const std::optional<std::string> host = percentDecoded(authority);
    std::optional<std::string> path = percentDecoded(rest.substr(slash + 1));
    if (!host || !path || host->empty()) return std::nullopt;
    while (!path->empty() && path->back() == '/') path->pop_back();
    if (path->empty() || path->front() == '/') return std::nullopt;  // no share named
    std::replace(path->begin(), path->end(), '/', '\\');
    return "\\\\" + *host + "\\" + *path;
}

}  // namespace

bool isUncPath(const std::string& path) {
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

std::string uriForPath(const std::string& path) {
    if (!isUncPath(path)) return "file://" + percentEncoded(path, true);
    std::string rest = path.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    const std::string tail = slash == std::string::npos ? "" : rest.substr(slash);
    return "smb://" + percentEncoded(host, false) + percentEncoded(tail, true);
}

std::optional<std::string> pathForUri(const std::string& uri) {
    // The query and fragment name no part of a file.
    const std::string withoutSuffix = uri.substr(0, uri.find_first_of("?#"));
    const size_t colon = withoutSuffix.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string scheme = lowerAscii(withoutSuffix.substr(0, colon));
    const std::string rest = withoutSuffix.substr(colon + 1);
    if (scheme == "file") return localPathOf(rest);
    if (scheme == "smb") return uncPathOf(rest);
    return std::nullopt;
}
