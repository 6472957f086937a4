#include "player/CommandBindings.h"

std::optional<PlayerCommand> commandForRegion(RegionId region) {
    switch (region) {
        case RegionId::Loop:
            return PlayerCommand::ToggleLoop;
        case RegionId::Previous:
            return PlayerCommand::Previous;
        case RegionId::Next:
            return PlayerCommand::Next;
        case RegionId::Stop:
            return PlayerCommand::Stop;
        case RegionId::Play:
            return PlayerCommand::Play;
        case RegionId::Pause:
            return PlayerCommand::Pause;
        default:
            return std::nullopt;
    }
}

// Shortcuts sit on the window, so they work over both panels; the list box keeps the keys it
// moves its selection with (Up, Down, Home, End, Page Up, Page Down).
std::span<const KeyBinding> keyBindings() {
    static const KeyBinding bindings[] = {
        {Qt::Key_Space, PlayerCommand::PlayPause},
        {Qt::Key_Z, PlayerCommand::Previous},
        {Qt::Key_X, PlayerCommand::Play},
        {Qt::Key_C, PlayerCommand::Pause},
        {Qt::Key_V, PlayerCommand::Stop},
        {Qt::Key_B, PlayerCommand::Next},
        {Qt::Key_Left, PlayerCommand::SeekBack},
        {Qt::Key_Right, PlayerCommand::SeekForward},
        {Qt::Key_L, PlayerCommand::ToggleLoop},
        // Most keyboards have one play key, which desktops report as "play": it toggles.
        {Qt::Key_MediaPlay, PlayerCommand::PlayPause},
        {Qt::Key_MediaPause, PlayerCommand::Pause},
        {Qt::Key_MediaTogglePlayPause, PlayerCommand::PlayPause},
        {Qt::Key_MediaStop, PlayerCommand::Stop},
        {Qt::Key_MediaPrevious, PlayerCommand::Previous},
        {Qt::Key_MediaNext, PlayerCommand::Next},
    };
    return bindings;
}
