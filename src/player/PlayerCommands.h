// The commands every way into the player sends alike: the main panel's regions, the keys, the
// pop-up menu, the desktop's remote control and a later start's hand-over. Their conditions (next
// only while a track is open, and so on) are the engine's, never the sender's.
#pragma once

#include <cstdint>

enum class PlayerCommand {
    Play,
    Pause,
    PlayPause,  // pause while playing, else play
    Stop,
    Previous,
    Next,
    ToggleLoop,
    SeekBack,     // a step back within the open track
    SeekForward,  // a step on, short of its end
    OpenCdDoor,
    CloseCdDoor,
    Rate44100,
    Rate22050,
    Stereo,
    LeftChannel,
    RightChannel,
    ToggleBroadcast,
};

// How far SeekBack and SeekForward move.
inline constexpr int32_t kSeekStepMs = 5000;
