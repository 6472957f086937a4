// The media formats: which the player registers with the MCI library (extension -> device type
// in win.ini, device type -> driver in system.ini) and which the library opens. One table, kept
// by the library's device choice; this is the player's view of it.
#pragma once

#include <string>
#include <vector>

struct FormatRegistrationEntry {
    const char* file;  // "win.ini" or "system.ini"
    const char* section;
    std::string key;
    std::string value;
};

// The entries the player writes, in the order it writes them: the registered extensions, then
// the drivers of their device types.
std::vector<FormatRegistrationEntry> formatRegistration();

// Writes every entry into the library's profile files. A write that fails is skipped; false
// when any failed.
bool writeFormatRegistration();

// The registered extensions as the registration box lists them: comma-separated, one line of
// the box after another, lines separated by a lone CR.
std::string registeredExtensionsText();

// Every extension the library opens by default, registered or not (lower case, no dot).
std::vector<std::string> openableExtensions();
