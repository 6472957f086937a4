#include "platform/mpris/MimeTypes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/base/SmallFile.h"
#include "platform/base/Text.h"
#include "platform/base/XdgFolders.h"

namespace {

struct ExtensionType {
    const char* extension;
    const char* mimeType;
};

// Without a MIME database (a bare system) these still name the formats the player is known
// for; the older x- names stay beside the newer ones because clients still match on them.
constexpr ExtensionType builtinTypes[] = {
    {"mp3", "audio/mpeg"},      {"mp2", "audio/mpeg"},        {"mpa", "audio/mpeg"},
    {"wav", "audio/x-wav"},     {"wav", "audio/wav"},         {"mid", "audio/midi"},
    {"midi", "audio/midi"},     {"rmi", "audio/midi"},        {"aif", "audio/x-aiff"},
    {"aiff", "audio/x-aiff"},   {"aifc", "audio/x-aifc"},     {"au", "audio/basic"},
    {"snd", "audio/basic"},     {"wma", "audio/x-ms-wma"},    {"ogg", "audio/ogg"},
    {"flac", "audio/flac"},     {"m4a", "audio/mp4"},         {"avi", "video/x-msvideo"},
    {"mpg", "video/mpeg"},      {"mpeg", "video/mpeg"},       {"mpe", "video/mpeg"},
    {"m1v", "video/mpeg"},      {"mp2v", "video/mpeg"},       {"mpv2", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},  {"asf", "video/x-ms-asf"},    {"mp4", "video/mp4"},
    {"m3u", "audio/x-mpegurl"}, {"cda", "application/x-cda"},
};

void addOnce(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Lines are "weight:type:glob[:flags]"; only plain "*.ext" globs name an extension.
void addGlobTypes(std::vector<std::string>& types, const std::string& extension,
                  std::string_view globs2Text) {
    std::istringstream lines{std::string(globs2Text)};
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string type = line.substr(first + 1, second - first - 1);
        const std::string glob = line.substr(second + 1, line.find(':', second + 1) - second - 1);
        if (glob.rfind("*.", 0) == 0 && lowerAscii(glob.substr(2)) == extension)
            addOnce(types, type);
    }
}

// A whole shared-mime-info database has a globs2 file of about 40 KB; anything far larger, or
// anything but a regular file, is no globs2 file of it and counts as absent.
constexpr std::size_t kGlobsLimit = std::size_t{4} << 20;

std::string fileText(const std::string& path) {
    std::string text;
    if (readSmallFile(path, kGlobsLimit, text).status != SmallFileStatus::Read) text.clear();
    return text;
}

}  // namespace

std::vector<std::string> mimeTypesForExtensions(const std::vector<std::string>& extensions,
                                                std::string_view globs2Text) {
    std::vector<std::string> types;
    for (const std::string& given : extensions) {
        const std::string extension = lowerAscii(given);
        for (const ExtensionType& row : builtinTypes)
            if (extension == row.extension) addOnce(types, row.mimeType);
        addGlobTypes(types, extension, globs2Text);
    }
    return types;
}

std::vector<std::string> mimeTypesForExtensions(const std::vector<std::string>& extensions) {
    std::string globs;
    for (const std::string& folder : xdgDataFolders()) globs += fileText(folder + "/mime/globs2");
    return mimeTypesForExtensions(extensions, globs);
}
