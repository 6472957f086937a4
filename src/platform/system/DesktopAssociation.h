// Makes the player the desktop's application for MP3, MPG and WMA files, the freedesktop way:
// a desktop entry for the player and the per-user defaults in mimeapps.list, so that opening
// such a file in a file manager starts the player with the file's path as its first argument.
//
// Threads: any one thread at a time; the call does file I/O only and does not wait on others.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct AssociatedType {
    const char* extension;
    const char* mimeType;
};

// In the order in which they are associated.
inline constexpr AssociatedType associatedTypes[] = {
    {"mp3", "audio/mpeg"},
    {"mpg", "video/mpeg"},
    {"wma", "audio/x-ms-wma"},
};

// The desktop file id under which the player is known to the desktop.
inline constexpr const char* desktopFileName = "vuro.desktop";

struct DesktopAssociation {
    // The player's executable, an absolute path.
    std::filesystem::path program;
    // The icon theme name of the program's icon, and the icon itself as a PNG image, either as
    // its bytes or as a file; with neither (or a file that does not exist) no icon is installed.
    std::string iconName = "vuro";
    std::string iconPng;
    std::filesystem::path iconFile;
};

// Installs the icon into the user's hicolor theme, writes the desktop entry into
// ${XDG_DATA_HOME}/applications and the defaults into ${XDG_CONFIG_HOME}/mimeapps.list, in that
// order, so that no default ever names an entry that is not there. Each file is replaced whole
// or not at all. Stops at the first failure and returns its text (which file, and why); what
// was written before stays. Returns nothing when all is done. Running it again writes the same.
//
// When the program runs from where it was installed, with its desktop entry beside it (see
// installedDesktopEntry), the defaults name that entry and nothing else is written; a per-user
// entry that this command wrote before is removed, since it would hide the installed one.
std::optional<std::string> associateMediaFiles(const DesktopAssociation& association);

// The desktop entry that `cmake --install` or the package put for this program:
// <prefix>/share/applications/vuro.desktop for a program at <prefix>/bin/..., when that share
// folder is one of ${XDG_DATA_DIRS} (the desktop reads it) and the entry's Exec starts this very
// program (a bare name is looked up in $PATH). Nothing otherwise.
std::optional<std::filesystem::path> installedDesktopEntry(const std::filesystem::path& program);

// The text of the player's desktop entry.
std::string desktopEntryText(const DesktopAssociation& association);

// One argument of an Exec key: quoted when it holds a character that desktop entries reserve,
// otherwise as it is (simple parsers such as xdg-open's take the program as the first word);
// escaped for the key's string value either way.
std::string desktopExecArgument(std::string_view argument);
