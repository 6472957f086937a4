// The transport commands with their conditions, the seeks, and the options of the pop-up menu:
// the CD door, the sample-rate marks and the channels. The menu's marks move first and the
// command strings' results are ignored: a machine without a CD drive or without an open device
// just shows the moved marks.
#include <algorithm>

#include "platform/volume/WaveOutVolume.h"
#include "player/EngineChanges.h"
#include "player/Logging.h"
#include "player/PlayerEngine.h"
#include "player/Rounding.h"

void PlayerEngine::run(PlayerCommand command) {
    switch (command) {
        case PlayerCommand::Play:
            return apply([this](Changes&) { play(); });
        case PlayerCommand::Pause:
            return apply([this](Changes&) { pause(); });
        case PlayerCommand::PlayPause:
            return run(playing_ ? PlayerCommand::Pause : PlayerCommand::Play);
        case PlayerCommand::Stop:
            return apply([this](Changes&) { stop(); });
        case PlayerCommand::Previous:
            return apply([this](Changes&) { moveToEnd(-1); });
        case PlayerCommand::Next:
            return apply([this](Changes&) { moveToEnd(1); });
        case PlayerCommand::ToggleLoop:
            return setLooping(!looping_);
        case PlayerCommand::SeekBack:
            return seekBy(-kSeekStepMs);
        case PlayerCommand::SeekForward:
            return seekBy(kSeekStepMs);
        case PlayerCommand::OpenCdDoor:
            return sendIgnoringError("Set cdaudio door open");
        case PlayerCommand::CloseCdDoor:
            return sendIgnoringError("Set cdaudio door closed");
        case PlayerCommand::Rate44100:
        case PlayerCommand::Rate22050:
            rate_ = command == PlayerCommand::Rate44100 ? SampleRateMark::Hz44100
                                                        : SampleRateMark::Hz22050;
            emit sampleRateChanged(rate_);
            return;
        case PlayerCommand::Stereo:
            return setChannel(AudioChannel::Stereo);
        case PlayerCommand::LeftChannel:
            return setChannel(AudioChannel::Left);
        case PlayerCommand::RightChannel:
            return setChannel(AudioChannel::Right);
        case PlayerCommand::ToggleBroadcast:
            return apply([this](Changes& changes) { toggleBroadcast(changes); });
    }
}

void PlayerEngine::setLooping(bool looping) {
    if (looping == looping_) return;
    apply([&](Changes&) {
        looping_ = looping;
        cueNext();
    });
}

void PlayerEngine::moveToEnd(int step) {
    if (heldForOpen([this, step](Changes&) { moveToEnd(step); })) return;
    if (!trackopen_) return;
    // The step is known before the seek, so that the entry it leads to sounds at once.
    stepdir_ = step;
    cueNext();
    MP.SetPosition(MP.Length());
}

void PlayerEngine::stop() {
    if (heldForOpen([this](Changes&) { stop(); })) return;
    if (!playing_) return;
    MP.Stop();
    MP.SetPosition(0);
    playing_ = false;
}

void PlayerEngine::play() {
    if (heldForOpen([this](Changes&) { play(); })) return;
    if (trackopen_) MP.Play();
    playing_ = true;
}

void PlayerEngine::pause() {
    if (heldForOpen([this](Changes&) { pause(); })) return;
    if (!playing_) return;
    MP.Pause();
    // A track at its end no longer plays, but the next entry may already sound on after it.
    if (trackopen_ && MP.CueTaken()) MP.Stop();
    playing_ = false;
}

void PlayerEngine::seekToFraction(double fraction) {
    apply([&](Changes& changes) { seekToFraction(fraction, changes); });
}

void PlayerEngine::seekToFraction(double fraction, Changes& changes) {
    changes.seeked = true;
    if (heldForOpen([this, fraction](Changes& later) { seekToFraction(fraction, later); })) return;
    if (!trackopen_) return;
    const double position = fraction * MP.Length();
    MP.SetPosition(static_cast<int32_t>(roundHalfEven(position)));
    MP.Play();
}

void PlayerEngine::seekBy(int32_t ms, bool pastEndIsNext) {
    apply([&](Changes& changes) { seekBy(ms, pastEndIsNext, changes); });
}

void PlayerEngine::seekTo(int32_t ms) {
    apply([&](Changes& changes) { seekTo(ms, changes); });
}

void PlayerEngine::seekTo(int32_t ms, Changes& changes) {
    if (heldForOpen([this, ms](Changes& later) { seekTo(ms, later); })) return;
    if (!trackopen_) return;
    seekBy(static_cast<int32_t>(
               std::clamp<int64_t>(int64_t{ms} - MP.Position(), INT32_MIN, INT32_MAX)),
           false, changes);
}

void PlayerEngine::seekBy(int32_t ms, bool pastEndIsNext, Changes& changes) {
    if (heldForOpen([=, this](Changes& later) { seekBy(ms, pastEndIsNext, later); })) return;
    if (!trackopen_) return;
    const int32_t length = MP.Length();
    if (pastEndIsNext && int64_t{MP.Position()} + ms >= length) return moveToEnd(1);
    changes.seeked = true;
    // Short of the end: a seek onto it would count as the track's end and move on.
    const int32_t last = std::max(0, length - 1);
    const int32_t to =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{MP.Position()} + ms, 0, last));
    const bool wasPlaying = MP.Mode() == mpPlaying;
    MP.SetPosition(to);
    if (wasPlaying) MP.Play();
}

void PlayerEngine::setChannel(AudioChannel channel) {
    channel_ = channel;
    emit channelChanged(channel_);
    apply([this](Changes&) { applyChannel(); });
}

// The command strings reach every open device; a device opened later starts in stereo, so the
// sequencer calls this after each open.
void PlayerEngine::applyChannel() {
    switch (channel_) {
        case AudioChannel::Stereo:
            sendIgnoringError("set all audio all on");
            break;
        case AudioChannel::Left:
            sendIgnoringError("set all audio all off");
            sendIgnoringError("set all audio left on");
            break;
        case AudioChannel::Right:
            sendIgnoringError("set all audio all off");
            sendIgnoringError("set all audio right on");
            break;
    }
}

void PlayerEngine::sendIgnoringError(const char* command) {
    if (const uint32_t error = services_.media.sendString(command)) {
        qCInfo(lcPlayer, "\"%s\" ignored: MCI error %u", command, static_cast<unsigned>(error));
    }
}

void PlayerEngine::beginVolumeDrag() {
    apply([this](Changes&) { volumeDragging_ = true; });
}

void PlayerEngine::endVolumeDrag(int level) {
    apply([this](Changes&) { volumeDragging_ = false; });
    setVolume(level);
}

void PlayerEngine::setVolume(int level) {
    volume_ = std::clamp(level, 0, kVolumeMax);
    const auto p = static_cast<uint32_t>(volume_);
    services_.volume.waveOutSetVolume((p << 8) | (p << 24));
    emit volumeChanged(volume_);
    emit stateChanged();
}

// The remote control hears of the volume only when it moved: a poll that finds nothing new
// tells it nothing.
void PlayerEngine::TM2Timer() {
    const int level = static_cast<int>((services_.volume.waveOutGetVolume() >> 8) & 0xFF);
    if (level == volume_) return;
    volume_ = level;
    emit volumeChanged(volume_);
    emit stateChanged();
}
