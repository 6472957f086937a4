#include "platform/system/DesktopAssociation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/system/AtomicFile.h"
#include "platform/system/MimeAppsList.h"

namespace fs = std::filesystem;

namespace {

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "/";
}

// An XDG base folder: unset, empty or relative values are not valid and give the default under
// the home folder.
fs::path xdgFolder(const char* variable, const char* underHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    return homeFolder() / underHome;
}

// The theme folder name of a PNG image ("48x48"), or empty when the bytes are not a PNG image.
std::string pngSizeFolder(std::string_view png) {
    constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.substr(0, 8) != signature || png.substr(12, 4) != "IHDR") return {};
    const auto bigEndian = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return std::to_string(bigEndian(16)) + "x" + std::to_string(bigEndian(20));
}

std::optional<std::string> installIcon(const DesktopAssociation& a, const fs::path& dataHome) {
    std::string png = a.iconPng;
    fs::path source = "icon data";
    if (png.empty()) {
        if (a.iconFile.empty()) return std::nullopt;
        std::error_code ec;
        if (!fs::exists(a.iconFile, ec)) return std::nullopt;
        if (auto error = readWholeFile(a.iconFile, png)) return error;
        source = a.iconFile;
    }
    const std::string size = pngSizeFolder(png);
    if (size.empty()) return std::string("'").append(source.string()).append("' is not a PNG image");
    return writeFileAtomically(dataHome / "icons" / "hicolor" / size / "apps" / (a.iconName + ".png"),
                               png);
}

}  // namespace

std::string desktopExecArgument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view escapedInQuotes = "\"`$\\";
    std::string exec;
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    if (quote) exec += '"';
    for (char c : argument) {
        if (quote && escapedInQuotes.find(c) != std::string_view::npos) exec += '\\';
        if (c == '%') exec += '%';  // a literal percent sign, not a field code
        exec += c;
    }
    if (quote) exec += '"';
    // Then the escapes of every string value; a backslash of the quoting is doubled again.
    std::string value;
    for (char c : exec) {
        switch (c) {
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value;
}

std::string desktopEntryText(const DesktopAssociation& a) {
    std::string mimeTypes;
    for (const AssociatedType& type : associatedTypes) mimeTypes += std::string(type.mimeType) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=VURO媒体播放器\n"
           "Icon=" + a.iconName + "\n"
           "Exec=" + desktopExecArgument(a.program.string()) + " %f\n"
           "MimeType=" + mimeTypes + "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Player;\n";
}

std::optional<std::string> associateMediaFiles(const DesktopAssociation& a) {
    if (!a.program.is_absolute())
        return "The program path '" + a.program.string() + "' is not absolute";
    const fs::path dataHome = xdgFolder("XDG_DATA_HOME", ".local/share");
    const fs::path configHome = xdgFolder("XDG_CONFIG_HOME", ".config");

    if (auto error = installIcon(a, dataHome)) return error;
    if (auto error = writeFileAtomically(dataHome / "applications" / desktopFileName,
                                         desktopEntryText(a)))
        return error;

    const fs::path list = configHome / "mimeapps.list";
    std::string text;
    if (auto error = readWholeFile(list, text)) return error;
    std::vector<MimeDefault> defaults;
    for (const AssociatedType& type : associatedTypes)
        defaults.emplace_back(type.mimeType, desktopFileName);
    return writeFileAtomically(list, setDefaultApplications(text, defaults));
}
