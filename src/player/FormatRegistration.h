// The media formats the player registers with the MCI library: extension -> device type in
// win.ini, device type -> driver in system.ini.
#pragma once

#include <span>

struct MciConfigEntry {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
};

// The 41 entries, in the order they are written.
std::span<const MciConfigEntry> mciConfigEntries();
