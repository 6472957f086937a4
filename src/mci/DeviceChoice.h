// Device choice by file name extension: win.ini [mci extensions] gives the device type, system.ini
// [mci] the driver file; a key missing from a file falls back to the built-in entries below.
// Names are matched without regard to letter case.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mci {

struct ProfileDefault {
    std::string_view key;
    std::string_view value;
    // For the extensions the player registers: the line of its box that lists this one (1-3);
    // 0 for a format this library only knows by default.
    int registeredLine = 0;
};

// Built-in [mci extensions] entries (extension -> device type) and [mci] entries (device type ->
// driver file).
std::span<const ProfileDefault> defaultExtensions();
std::span<const ProfileDefault> defaultDrivers();

// Device type for an extension (without the dot); nothing when unmapped or mapped to "".
std::optional<std::string> deviceTypeForExtension(std::string_view extension);

// Driver file for a device type; nothing when unmapped or mapped to "".
std::optional<std::string> driverFileForType(std::string_view typeName);

}  // namespace mci
