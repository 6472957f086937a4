// A player for the adaptor's tests: a list of tracks, the commands as simple state changes,
// and a log of every call.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mpris/MprisPlayer.h"

// Every command first logs its name and any argument to calls, then changes only fields that
// mprisState reports. A test can thus check both what reached the player and what the service
// reads back.
class FakePlayer : public MprisPlayer {
  public:
    // The last field of each track equals its index in the list, and mprisOpenUri keeps that rule
    // for the tracks it appends.
    std::vector<MprisTrack> tracks = {
        {"/music/one.mp3", "One", "First Artist", "Album", 180'000'000, 0},
        {"/music/七里香.mp3", "七里香", "周杰伦", "七里香", 299'000'000, 1},
        {"\\\\pc\\share\\three.mp3", "three.mp3", "", "", 0, 2},
    };
    // Index into tracks; a negative value means no track. mprisState then leaves the track unset,
    // most can-flags turn false, and play, next and previous change nothing.
    int current = 0;
    MprisStatus status = MprisStatus::Stopped;
    int64_t positionUs = 0;
    double volume = 0.5;
    bool looping = false;
    // Arguments are formatted with std::to_string, so a volume of 0.25 is logged as "volume
    // 0.250000".
    std::vector<std::string> calls;

    MprisState mprisState() override {
        MprisState s;
        s.status = status;
        if (current >= 0) s.track = tracks[current];
        s.positionUs = positionUs;
        s.volume = volume;
        s.looping = looping;
        // Looping lets the last track go next because mprisNext wraps to index 0; without looping,
        // current 2 of 3 gives 3 < 3, which is false.
        s.canGoNext = current >= 0 && (looping || current + 1 < int(tracks.size()));
        s.canGoPrevious = current > 0;
        s.canPlay = current >= 0;
        // Only Playing can pause, matching mprisPause, which changes nothing from any other
        // status.
        s.canPause = status == MprisStatus::Playing;
        s.canSeek = current >= 0;
        return s;
    }
    void mprisPlay() override {
        calls.push_back("play");
        if (current >= 0) status = MprisStatus::Playing;
    }
    void mprisPause() override {
        calls.push_back("pause");
        if (status == MprisStatus::Playing) status = MprisStatus::Paused;
    }
    void mprisPlayPause() override {
        calls.push_back("play-pause");
        if (status == MprisStatus::Playing)
            status = MprisStatus::Paused;
        else if (current >= 0)
            status = MprisStatus::Playing;
    }
    void mprisStop() override {
        calls.push_back("stop");
        status = MprisStatus::Stopped;
        positionUs = 0;
    }
    void mprisNext() override {
        calls.push_back("next");
        if (current < 0) return;
        // At the last track without looping, the index stays but the position still returns to
        // zero.
        if (current + 1 < int(tracks.size()))
            ++current;
        else if (looping)
            current = 0;
        positionUs = 0;
    }
    void mprisPrevious() override {
        calls.push_back("previous");
        // The comma keeps both steps under the condition: at the first track, neither the index
        // nor the position changes.
        if (current > 0) --current, positionUs = 0;
    }
    void mprisSeekBy(int64_t offsetUs) override {
        calls.push_back("seek-by " + std::to_string(offsetUs));
        // Clamped at zero below but not above: at 3 s, an offset of -5 s gives 0.
        positionUs = std::max<int64_t>(0, positionUs + offsetUs);
    }
    void mprisSetPosition(int64_t p) override {
        calls.push_back("set-position " + std::to_string(p));
        // Stored unchecked, so any range rule a test sees comes from the service in front of this
        // player.
        positionUs = p;
    }
    void mprisOpenUri(const std::string& path) override {
        calls.push_back("open " + path);
        // The title is the part after the last slash or backslash. With neither, npos + 1 wraps to
        // 0 and the whole path is kept.
        tracks.push_back(
            {path, path.substr(path.find_last_of("/\\") + 1), "", "", 0, int(tracks.size())});
        current = int(tracks.size()) - 1;
        status = MprisStatus::Playing;
        positionUs = 0;
    }
    void mprisSetVolume(double v) override {
        calls.push_back("volume " + std::to_string(v));
        volume = v;
    }
    void mprisSetLooping(bool on) override {
        calls.push_back(on ? "loop on" : "loop off");
        looping = on;
    }
    void mprisRaise() override { calls.push_back("raise"); }
    void mprisQuit() override { calls.push_back("quit"); }
    // Tests set boxOpen to make the service hold back bus commands.
    bool mprisBoxOpen() override { return boxOpen; }

    bool boxOpen = false;
};
