// What the desktop (media keys, panels, playerctl) may ask of the player over MPRIS, and what
// it shows of it. Implemented by the player; every call comes on the GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct MprisTrack {
    std::string path;  // the entry's path as the player holds it (local path or \\host\share\...)
    std::string title, artist, album;  // UTF-8; title never empty when a track is known
    int64_t lengthUs = 0;
    int index = -1;             // list position, for the track id
    std::string albumArtist{};  // UTF-8, empty when unknown
    int trackNumber = 0;        // 0 when unknown
    std::string artPath{};      // a local picture file of the embedded cover, empty without one

    friend bool operator==(const MprisTrack&, const MprisTrack&) = default;
};

enum class MprisStatus { Playing, Paused, Stopped };

struct MprisState {
    MprisStatus status = MprisStatus::Stopped;
    std::optional<MprisTrack> track;
    int64_t positionUs = 0;
    double volume = 0;  // 0..1, the system sink as the volume bar shows it
    bool looping = false;
    bool canGoNext = false, canGoPrevious = false, canPlay = false, canPause = false,
         canSeek = false;
};

// Each command does what the matching button does, under the same conditions; a command that
// does not apply now does nothing. The adaptor calls MprisService::refresh() after each.
class MprisPlayer {
  public:
    virtual ~MprisPlayer() = default;
    virtual MprisState mprisState() = 0;
    virtual void mprisPlay() = 0;
    virtual void mprisPause() = 0;
    virtual void mprisPlayPause() = 0;
    virtual void mprisStop() = 0;
    virtual void mprisNext() = 0;
    virtual void mprisPrevious() = 0;
    // Relative to the current position; before the start means the start, past the end means
    // what Next does.
    virtual void mprisSeekBy(int64_t offsetUs) = 0;
    // Already checked by the adaptor: the current track's id, 0 <= positionUs <= its length.
    virtual void mprisSetPosition(int64_t positionUs) = 0;
    // As a file given on the command line: file:// and smb:// URIs made into a local path or a
    // \\host\share\path by the adaptor; other URIs never get here.
    virtual void mprisOpenUri(const std::string& localOrUncPath) = 0;
    virtual void mprisSetVolume(double volume) = 0;  // clamped to 0..1 by the adaptor
    virtual void mprisSetLooping(bool looping) = 0;
    virtual void mprisRaise() = 0;
    virtual void mprisQuit() = 0;
    // Whether a box of the player waits for the user. Commands are then dropped, as a modal box
    // drops clicks on the window under it, and a file to open waits until the box is closed.
    virtual bool mprisBoxOpen() { return false; }
};
