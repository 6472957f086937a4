/*
 * Makes this player the desktop's handler for its media types. associateMediaFiles first refuses a
 * relative program path, then asks installedDesktopEntry whether an installed entry already starts
 * this very program. If one does, it removes a per-user entry that carries this code's header and
 * writes only the mimeapps.list defaults. Otherwise it installs the icon, writes the entry built
 * by desktopEntryText, and then writes the defaults. Every read goes through readWholeFile and
 * every write through writeFileAtomically.
 */
#include "platform/system/DesktopAssociation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/base/XdgFolders.h"
#include "platform/system/AtomicFile.h"
#include "platform/system/MimeAppsList.h"

namespace fs = std::filesystem;

namespace {

// The theme folder name of a PNG image ("48x48"), or empty when the bytes are not a PNG image.
std::string pngSizeFolder(std::string_view png) {
    // A PNG opens with the fixed eight-byte signature, then the first chunk's length and its
    // "IHDR" type at offset 12; width and height follow at 16 and 20, so 24 bytes is the least
    // that can be read.
    constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
    if (png.size() < 24 || png.substr(0, 8) != signature || png.substr(12, 4) != "IHDR") return {};
    // PNG stores numbers big-endian: bytes 0, 0, 0, 48 give 0x30, that is 48.
    const auto bigEndian = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    // A 48 by 48 image gives "48x48"; a 256 by 128 image gives "256x128".
    return std::to_string(bigEndian(16)) + "x" + std::to_string(bigEndian(20));
}

// Bytes in iconPng take precedence over iconFile, and a missing file is skipped without error. An
// unreadable or non-PNG source is an error, and the icon lands in
// dataHome/icons/hicolor/<size>/apps/<iconName>.png.
std::optional<std::string> installIcon(const DesktopAssociation& a, const fs::path& dataHome) {
    std::string png = a.iconPng;
    // This is the name given in the error text when the bytes came from iconPng rather than from a
    // file.
    fs::path source = "icon data";
    if (png.empty()) {
        if (a.iconFile.empty()) return std::nullopt;
        std::error_code ec;
        if (!fs::exists(a.iconFile, ec)) return std::nullopt;
        if (auto error = readWholeFile(a.iconFile, png)) return error;
        source = a.iconFile;
    }
    const std::string size = pngSizeFolder(png);
    if (size.empty())
        return std::string("'").append(source.string()).append("' is not a PNG image");
    return writeFileAtomically(
        dataHome / "icons" / "hicolor" / size / "apps" / (a.iconName + ".png"), png);
}

// The folders of a colon-separated list; empty and relative entries are not valid.
std::vector<fs::path> searchPath(const char* value) {
    std::vector<fs::path> folders;
    std::string_view rest = value ? value : "";
    // "/a::b:/c" yields /a and /c: the empty item between the colons and the relative "b" are
    // dropped, and a trailing colon adds nothing.
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        if (!item.empty() && item.front() == '/') folders.emplace_back(item);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return folders;
}

// With an error_code, equivalent returns false when a path cannot be resolved, so a missing file
// never matches.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// weakly_canonical resolves links and "." and ".." in the part that exists, so /usr/./share
// matches /usr/share; a failure on either side counts as different.
bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

// The program an entry's Exec key starts: its first word, unquoted, as the desktop would find it.
std::optional<fs::path> execProgram(const std::string& entryText) {
    std::istringstream in(entryText);
    bool inMainGroup = false;
    // Each group header line resets the flag, so Exec keys of other groups (such as actions) are
    // ignored; the first Exec in [Desktop Entry] alone decides.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') inMainGroup = line == "[Desktop Entry]";
        if (!inMainGroup || line.rfind("Exec=", 0) != 0) continue;
        std::string value = line.substr(5);
        std::string word;
        // The quoted word runs to the next quote and is taken as it stands; an unclosed quote
        // gives nothing.
        if (!value.empty() && value.front() == '"') {
            const size_t close = value.find('"', 1);
            if (close == std::string::npos) return std::nullopt;
            word = value.substr(1, close - 1);
        } else {
            word = value.substr(0, value.find(' '));
        }
        if (word.empty()) return std::nullopt;
        if (word.front() == '/') return fs::path(word);
        // A relative path containing a slash is not looked up. A bare name is tried in PATH's
        // absolute folders in order, and the first executable wins.
        if (word.find('/') != std::string::npos) return std::nullopt;
        for (const fs::path& folder : searchPath(std::getenv("PATH"))) {
            const fs::path candidate = folder / word;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<fs::path> dataFolders() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::vector<fs::path> folders = searchPath(value);
    // This is the freedesktop default, used when XDG_DATA_DIRS is unset or holds no absolute
    // folder.
    if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
    return folders;
}

// What this command writes begins so; a per-user entry that begins otherwise is the user's own.
// The name is English, and the design's for Chinese readers.
constexpr std::string_view kOwnEntryStart =
    "[Desktop Entry]\nType=Application\nName=VURO Media Player\nName[zh_CN]=VURO媒体播放器\n"
    "Name[zh_TW]=VURO媒体播放器\n";
// How the entries of earlier versions began: they are this command's own too.
constexpr std::string_view kEarlierOwnEntryStart =
    "[Desktop Entry]\nType=Application\nName=VURO媒体播放器\n";

// A missing or non-regular file, or one without either known header, is left alone and is no
// error.
std::optional<std::string> removeOwnUserEntry(const fs::path& entry) {
    std::error_code ec;
    if (!fs::is_regular_file(entry, ec)) return std::nullopt;
    std::string text;
    if (auto error = readWholeFile(entry, text)) return error;
    if (text.rfind(kOwnEntryStart, 0) != 0 && text.rfind(kEarlierOwnEntryStart, 0) != 0)
        return std::nullopt;
    // remove returns false without an error when the file is already gone, which counts as done.
    if (!fs::remove(entry, ec) && ec)
        return "Failed to remove '" + entry.string() + "': " + ec.message();
    return std::nullopt;
}

// A missing mimeapps.list reads as empty and is created. One default per associated type, in table
// order, all name desktopFileName.
std::optional<std::string> setDefaults(const fs::path& configHome) {
    const fs::path list = configHome / "mimeapps.list";
    std::string text;
    if (auto error = readWholeFile(list, text)) return error;
    std::vector<MimeDefault> defaults;
    for (const AssociatedType& type : associatedTypes)
        defaults.emplace_back(type.mimeType, desktopFileName);
    return writeFileAtomically(list, setDefaultApplications(text, defaults));
}

}  // namespace

std::optional<fs::path> installedDesktopEntry(const fs::path& program) {
    if (!program.is_absolute()) return std::nullopt;
    // For /opt/vuro/bin/vuro the share folder is /opt/vuro/share, and the entry is
    // /opt/vuro/share/applications/vuro.desktop.
    const fs::path share = program.parent_path().parent_path() / "share";
    const fs::path entry = share / "applications" / desktopFileName;
    std::error_code ec;
    if (!fs::is_regular_file(entry, ec)) return std::nullopt;
    bool read = false;
    for (const fs::path& folder : dataFolders()) read = read || sameFolder(folder, share);
    if (!read) return std::nullopt;
    std::string text;
    // A read failure means no installed entry, not an error, so the caller falls back to a
    // per-user entry.
    if (readWholeFile(entry, text)) return std::nullopt;
    const auto started = execProgram(text);
    // Comparing files rather than names lets a link to the program match.
    if (!started || !sameFile(*started, program)) return std::nullopt;
    return entry;
}

std::string desktopExecArgument(std::string_view argument) {
    // Any reserved character, or an empty argument, makes the whole argument quoted; inside the
    // quotes only the four characters of escapedInQuotes get a backslash.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view escapedInQuotes = "\"`$\\";
    std::string exec;
    const bool quote =
        argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    if (quote) exec += '"';
    for (char c : argument) {
        if (quote && escapedInQuotes.find(c) != std::string_view::npos) exec += '\\';
        // A percent sign is doubled whether or not the argument is quoted.
        if (c == '%') exec += '%';  // a literal percent sign, not a field code
        exec += c;
    }
    if (quote) exec += '"';
    // Then the escapes of every string value; a backslash of the quoting is doubled again.
    std::string value;
    // "/opt/My Player/vuro" becomes "\"/opt/My Player/vuro\"" in the first pass. An argument a"b
    // becomes "a\"b" and then, with its backslash doubled, "a\\"b".
    for (char c : exec) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

std::string desktopEntryText(const DesktopAssociation& a) {
    std::string mimeTypes;
    for (const AssociatedType& type : associatedTypes)
        mimeTypes += std::string(type.mimeType) + ";";
    // Exec ends in %f, so the desktop passes a single file path. Each MIME type is followed by a
    // semicolon, as the key's list syntax requires.
    return std::string(kOwnEntryStart) + "Icon=" + a.iconName +
           "\n"
           "Exec=" +
           desktopExecArgument(a.program.string()) +
           " %f\n"
           "MimeType=" +
           mimeTypes +
           "\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Player;\n";
}

std::optional<std::string> associateMediaFiles(const DesktopAssociation& a) {
    if (!a.program.is_absolute())
        return "The program path '" + a.program.string() + "' is not absolute";
    const fs::path dataHome = fs::path(xdgDataHome());
    const fs::path configHome = fs::path(xdgConfigHome());
    const fs::path userEntry = dataHome / "applications" / desktopFileName;

    // On this path no icon or per-user entry is written, so the installed entry's own icon and
    // Exec apply.
    if (installedDesktopEntry(a.program)) {
        if (auto error = removeOwnUserEntry(userEntry)) return error;
        return setDefaults(configHome);
    }
    // If the icon or the entry fails, mimeapps.list is never touched.
    if (auto error = installIcon(a, dataHome)) return error;
    if (auto error = writeFileAtomically(userEntry, desktopEntryText(a))) return error;
    return setDefaults(configHome);
}
