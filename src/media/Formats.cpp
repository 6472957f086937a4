/*
 * Builds the player's view of the formats from the library's default extension and driver tables:
 * the profile entries to write, the text of the registration box and the list of openable
 * extensions.
 */
#include "media/Formats.h"

#include "mci/DeviceChoice.h"
#include "mci/MciProfile.h"
#include "platform/profile/ProfileFile.h"

namespace {

constexpr const char* kWin = "win.ini";
constexpr const char* kSystem = "system.ini";
constexpr const char* kExtensions = "mci extensions";
constexpr const char* kDrivers = "mci";
constexpr int kBoxLines = 3;

}  // namespace

std::vector<FormatRegistrationEntry> formatRegistration() {
    std::vector<FormatRegistrationEntry> entries;
    for (const mci::ProfileDefault& e : mci::defaultExtensions()) {
        if (e.registeredLine == 0) continue;
        entries.push_back({kWin, kExtensions, std::string(e.key), std::string(e.value)});
    }
    for (const mci::ProfileDefault& e : mci::defaultDrivers()) {
        entries.push_back({kSystem, kDrivers, std::string(e.key), std::string(e.value)});
    }
    return entries;
}

bool writeFormatRegistration() {
    bool all = true;
    for (const FormatRegistrationEntry& e : formatRegistration()) {
        // The write comes before && all, so one failure does not skip the entries after it.
        all = profile::writeProfileString(mciProfilePath(e.file), e.section, e.key, e.value) && all;
    }
    return all;
}

std::string registeredExtensionsText() {
    std::string text;
    for (int line = 1; line <= kBoxLines; ++line) {
        if (line > 1) text += '\r';
        bool first = true;
        for (const mci::ProfileDefault& e : mci::defaultExtensions()) {
            if (e.registeredLine != line) continue;
            if (!first) text += ',';
            text += e.key;
            first = false;
        }
    }
    return text;
}

std::vector<std::string> openableExtensions() {
    std::vector<std::string> all;
    for (const mci::ProfileDefault& e : mci::defaultExtensions()) all.emplace_back(e.key);
    return all;
}
