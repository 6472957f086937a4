/*
 * Adapts the engine and the window to MprisPlayer. publish creates the MprisService and connects
 * the engine's stateChanged and seeked signals to it. mprisState builds a fresh snapshot from the
 * engine and its TMediaPlayer on each call. Each playback command goes through runHandler, while
 * raise and quit go straight to the window. The bus counts time in microseconds and the engine in
 * milliseconds, so times are converted both ways.
 */
#include "player/DesktopBridge.h"

#include <algorithm>
#include <cmath>

#include "media/Formats.h"
#include "platform/mpris/MimeTypes.h"
#include "platform/mpris/MprisService.h"
#include "player/PlayerEngine.h"
#include "player/TVP2.h"
#include "player/VuroApplication.h"

namespace {

constexpr int64_t kUsPerMs = 1000;

// Division truncates toward zero, so 1500 µs becomes 1 ms and -1500 µs becomes -1 ms; the clamp
// keeps very large bus offsets within int32_t.
int32_t toMs(int64_t us) {
    return static_cast<int32_t>(std::clamp<int64_t>(us / kUsPerMs, INT32_MIN, INT32_MAX));
}

}  // namespace

DesktopBridge::DesktopBridge(PlayerEngine& engine, TVP2& window)
    : engine_(engine), window_(window) {}

// The connections to the engine go with the service they serve.
DesktopBridge::~DesktopBridge() = default;

bool DesktopBridge::publish() {
    // The MIME types are given as a callable, so the extension list is turned into MIME types only
    // when the service calls it.
    service_ = std::make_unique<MprisService>(*this, MprisService::MimeTypeSource([] {
        return mimeTypesForExtensions(openableExtensions());
    }));
    // Without a bus nobody listens: the engine's ticks then ask nothing more of the devices.
    if (service_->busName().isEmpty()) return true;
    // The service is the connection context, so the lambdas never run after service_ is destroyed.
    QObject::connect(&engine_, &PlayerEngine::stateChanged, service_.get(),
                     [this] { service_->refresh(); });
    QObject::connect(&engine_, &PlayerEngine::seeked, service_.get(),
                     [this] { service_->seeked(); });
    return service_->ownsPlayerName();
}

MprisState DesktopBridge::mprisState() {
    TMediaPlayer& mp = engine_.MP;
    MprisState state;
    state.looping = engine_.looping();
    // The engine's level is scaled to the bus's range of 0 to 1 by kVolumeMax.
    state.volume = static_cast<double>(engine_.volumeLevel()) / PlayerEngine::kVolumeMax;
    state.canPlay = !engine_.entries().empty() || engine_.trackOpen();
    state.canPause = engine_.playing();
    state.canGoNext = state.canGoPrevious = engine_.trackOpen();
    // Without an open track, status and track keep their defaults, but the capabilities set above
    // are still reported.
    if (!engine_.trackOpen() || !mp.IsOpen()) return state;

    const uint8_t mode = mp.Mode();
    // Any mode other than playing or paused is reported as Stopped.
    state.status = mode == mpPlaying  ? MprisStatus::Playing
                   : mode == mpPaused ? MprisStatus::Paused
                                      : MprisStatus::Stopped;
    const TrackTags& tags = engine_.currentTags();
    MprisTrack track;
    track.path = mp.FileName;
    track.title = tags.title;
    track.artist = tags.artist;
    track.album = tags.album;
    track.albumArtist = tags.albumArtist;
    track.trackNumber = tags.trackNumber;
    if (tags.cover) track.artPath = tags.cover->path();
    // The length in milliseconds becomes microseconds; seeking is offered only when it is
    // positive.
    track.lengthUs = static_cast<int64_t>(mp.Length()) * kUsPerMs;
    track.index = engine_.trackNo();
    state.canSeek = track.lengthUs > 0;
    state.positionUs = static_cast<int64_t>(mp.Position()) * kUsPerMs;
    state.track = track;
    return state;
}

// Each command runs as the window's handlers do: an error reaches the error box.
void DesktopBridge::mprisPlay() {
    runHandler([&] { engine_.run(PlayerCommand::Play); });
}

void DesktopBridge::mprisPause() {
    runHandler([&] { engine_.run(PlayerCommand::Pause); });
}

void DesktopBridge::mprisPlayPause() {
    runHandler([&] { engine_.run(PlayerCommand::PlayPause); });
}

void DesktopBridge::mprisStop() {
    runHandler([&] { engine_.run(PlayerCommand::Stop); });
}

void DesktopBridge::mprisNext() {
    runHandler([&] { engine_.run(PlayerCommand::Next); });
}

void DesktopBridge::mprisPrevious() {
    runHandler([&] { engine_.run(PlayerCommand::Previous); });
}

// Past the end counts as the next track, as the remote-control convention has it.
void DesktopBridge::mprisSeekBy(int64_t offsetUs) {
    runHandler([&] { engine_.seekBy(toMs(offsetUs), true); });
}

void DesktopBridge::mprisSetPosition(int64_t positionUs) {
    runHandler([&] { engine_.seekTo(toMs(positionUs)); });
}

void DesktopBridge::mprisOpenUri(const std::string& localOrUncPath) {
    // The path is played as a list of one entry.
    runHandler([&] { engine_.playFiles({localOrUncPath}); });
}

bool DesktopBridge::mprisBoxOpen() { return QtDialogs::boxOpen(); }

void DesktopBridge::mprisSetVolume(double volume) {
    // Out-of-range requests are clamped first, so 1.7 sets kVolumeMax and -0.2 sets 0, and the
    // result is rounded to the nearest whole level.
    const double level = std::clamp(volume, 0.0, 1.0) * PlayerEngine::kVolumeMax;
    runHandler([&] { engine_.setVolume(static_cast<int>(std::lround(level))); });
}

void DesktopBridge::mprisSetLooping(bool looping) {
    runHandler([&] { engine_.setLooping(looping); });
}

// Raise and quit act on the window directly, without runHandler.
void DesktopBridge::mprisRaise() { window_.raiseWindow(); }

void DesktopBridge::mprisQuit() { window_.close(); }
