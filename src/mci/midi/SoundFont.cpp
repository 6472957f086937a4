#include "mci/midi/SoundFont.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/base/XdgFolders.h"

namespace mci {
namespace {

// Debian's default-GM.sf2 is the alternative the packages point at their best font; the others
// are the names the common packages install under other distributions too.
constexpr std::string_view kCandidates[] = {
    "sounds/sf2/default-GM.sf2", "sounds/sf2/FluidR3_GM.sf2",        "sounds/sf2/TimGM6mb.sf2",
    "sounds/sf3/default-GM.sf3", "sounds/sf3/MuseScore_General.sf3", "soundfonts/default.sf2",
    "soundfonts/FluidR3_GM.sf2", "soundfonts/FluidR3_GM2-2.sf2",
};

bool readableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), R_OK) == 0;
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string findSoundFont() {
    if (std::string chosen = env("VURO_SOUNDFONT"); !chosen.empty() && readableFile(chosen)) {
        return chosen;
    }
    for (const std::string& dir : xdgDataFolders()) {
        for (std::string_view name : kCandidates) {
            std::string path = dir + "/" + std::string(name);
            if (readableFile(path)) return path;
        }
    }
    return {};
}

}  // namespace mci
