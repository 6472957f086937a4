/*
 * Maps a file name extension to an MCI device type, and a device type to a driver file, by reading
 * win.ini and system.ini from the user's config folder and falling back to the built-in tables.
 * deviceTypeForExtension and driverFileForType both go through lookUp, so a caller chains them:
 * extension, then type, then driver file.
 */
#include "mci/DeviceChoice.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "mci/MciProfile.h"
#include "platform/base/Text.h"
#include "platform/base/XdgFolders.h"
#include "platform/profile/ProfileFile.h"

namespace mci {
namespace {

// The registration the player writes (with the line of its box each is listed on), then the
// formats of a current desktop.
constexpr ProfileDefault kExtensions[] = {
    {"mid", "Sequencer", 1},  {"midi", "Sequencer", 1}, {"rmi", "Sequencer", 1},
    {"wav", "waveaudio", 1},  {"avi", "AVIVideo", 1},   {"cda", "CDAudio", 1},
    {"aif", "MPEGVideo", 1},  {"aifc", "MPEGVideo", 1}, {"aiff", "MPEGVideo", 1},
    {"au", "MPEGVideo", 1},   {"snd", "MPEGVideo", 1},  {"m3u", "MPEGVideo", 2},
    {"mp3", "MPEGVideo", 2},  {"mp2", "MPEGVideo", 2},  {"mpa", "MPEGVideo", 2},
    {"mpe", "MPEGVideo", 2},  {"mpeg", "MPEGVideo", 2}, {"mpg", "MPEGVideo", 2},
    {"mpv2", "MPEGVideo", 2}, {"mp2v", "MPEGVideo", 2}, {"m1v", "MPEGVideo", 2},
    {"asf", "MPEGVideo2", 3}, {"asx", "MPEGVideo2", 3}, {"ivf", "MPEGVideo2", 3},
    {"wax", "MPEGVideo2", 3}, {"wvx", "MPEGVideo2", 3}, {"wm", "MPEGVideo2", 3},
    {"wmx", "MPEGVideo2", 3}, {"wma", "MPEGVideo2", 3}, {"wmp", "MPEGVideo2", 3},
    {"wmv", "MPEGVideo2", 3}, {"dat", "MPEGVideo", 3},  {"cjt", "MPEGVideo", 2},
    {"flac", "MPEGVideo"},    {"ogg", "MPEGVideo"},     {"oga", "MPEGVideo"},
    {"opus", "MPEGVideo"},    {"m4a", "MPEGVideo"},     {"aac", "MPEGVideo"},
    {"mp4", "MPEGVideo"},     {"m4v", "MPEGVideo"},     {"mkv", "MPEGVideo"},
    {"webm", "MPEGVideo"},    {"mov", "MPEGVideo"},     {"wv", "MPEGVideo"},
};

// Keys compare without regard to case, so the type "AVIVideo" from kExtensions finds "avivideo"
// here; both MPEGVideo names share one driver file.
constexpr ProfileDefault kDrivers[] = {
    {"cdaudio", "mcicda.drv"},   {"sequencer", "mciseq.drv"},   {"waveaudio", "mciwave.drv"},
    {"avivideo", "mciavi.drv"},  {"videodisc", "mcipionr.drv"}, {"vcr", "mcivisca.drv"},
    {"MPEGVideo", "mciqtz.drv"}, {"MPEGVideo2", "mciqtz.drv"},
};

std::optional<std::string> lookUp(const char* file, std::string_view section, std::string_view key,
                                  std::span<const ProfileDefault> defaults) {
    // An empty key ends the lookup before the file is read.
    if (key.empty()) return std::nullopt;
    std::optional<std::string> value =
        profile::readProfileString(mciProfilePath(file), section, key);
    // Only a key absent from the file falls back to the defaults; the scan has no early exit, so
    // among matching entries the last one is kept.
    if (!value) {
        for (const ProfileDefault& entry : defaults) {
            if (sameTextIgnoringCase(entry.key, key)) value = std::string(entry.value);
        }
    }
    // An empty value, whether from the file or a default, yields nothing, so writing "key=" into
    // the file turns off a built-in mapping.
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::span<const ProfileDefault> defaultExtensions() { return kExtensions; }
std::span<const ProfileDefault> defaultDrivers() { return kDrivers; }

// Example: "MP3" absent from win.ini matches the default "mp3" and yields "MPEGVideo", which
// driverFileForType turns into "mciqtz.drv".
std::optional<std::string> deviceTypeForExtension(std::string_view extension) {
    return lookUp("win.ini", "mci extensions", extension, kExtensions);
}

std::optional<std::string> driverFileForType(std::string_view typeName) {
    return lookUp("system.ini", "mci", typeName, kDrivers);
}

}  // namespace mci

// The profile files live in a "vuro" folder under the XDG config home; mciProfilePath adds a slash
// and the file name.
std::string mciProfileDirectory() { return xdgConfigHome() + "/vuro"; }

std::string mciProfilePath(std::string_view fileName) {
    return mciProfileDirectory() + "/" + std::string(fileName);
}
