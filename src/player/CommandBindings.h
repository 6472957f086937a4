// What sends which command: the main panel's regions and the keys. The pop-up menu's items name
// their commands where the menu is built, the remote control's where it is bridged.
#pragma once

#include <Qt>
#include <optional>
#include <span>

#include "platform/skin/SkinLayout.h"
#include "player/PlayerCommands.h"

// The command a region of the main picture sends when pressed; none for the regions the window
// serves itself (open, playlist, minimise, close, the seek bar).
std::optional<PlayerCommand> commandForRegion(RegionId region);

struct KeyBinding {
    Qt::Key key;
    PlayerCommand command;
};
std::span<const KeyBinding> keyBindings();
