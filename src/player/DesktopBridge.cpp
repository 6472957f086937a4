#include "player/DesktopBridge.h"

#include <cmath>

#include "media/Formats.h"
#include "platform/mpris/MimeTypes.h"
#include "platform/mpris/MprisService.h"
#include "player/TVP2.h"
#include "player/VuroApplication.h"

namespace {

constexpr int64_t kUsPerMs = 1000;

}  // namespace

DesktopBridge::DesktopBridge(TVP2& window) : window_(window) {}

DesktopBridge::~DesktopBridge() {
    window_.onStateShown = nullptr;
    window_.onSeeked = nullptr;
}

bool DesktopBridge::publish() {
    service_ = std::make_unique<MprisService>(*this, MprisService::MimeTypeSource([] {
        return mimeTypesForExtensions(openableExtensions());
    }));
    // Without a bus nobody listens: the window's ticks then ask nothing more of the devices.
    if (service_->busName().isEmpty()) return true;
    window_.onStateShown = [this] { service_->refresh(); };
    window_.onSeeked = [this] { service_->seeked(); };
    return service_->ownsPlayerName();
}

MprisState DesktopBridge::mprisState() {
    PlayerCore& core = window_.core();
    TMediaPlayer& mp = window_.MP;
    MprisState state;
    state.looping = core.looping();
    state.volume =
        static_cast<double>(window_.ProgressBar1->Position()) / window_.ProgressBar1->Max();
    state.canPlay = !core.entries().empty() || core.trackOpen();
    state.canPause = core.playing();
    state.canGoNext = state.canGoPrevious = core.trackOpen();
    if (!core.trackOpen() || !mp.IsOpen()) return state;

    const uint8_t mode = mp.Mode();
    state.status = mode == mpPlaying  ? MprisStatus::Playing
                   : mode == mpPaused ? MprisStatus::Paused
                                      : MprisStatus::Stopped;
    const TrackTags& tags = window_.currentTags();
    MprisTrack track;
    track.path = mp.FileName;
    track.title = tags.title;
    track.artist = tags.artist;
    track.album = tags.album;
    track.albumArtist = tags.albumArtist;
    track.trackNumber = tags.trackNumber;
    if (tags.cover) track.artPath = tags.cover->path();
    track.lengthUs = static_cast<int64_t>(mp.Length()) * kUsPerMs;
    track.index = core.trackNo();
    state.canSeek = track.lengthUs > 0;
    state.positionUs = static_cast<int64_t>(mp.Position()) * kUsPerMs;
    state.track = track;
    return state;
}

// Each command runs as the window's handlers do: an error reaches the error box.
void DesktopBridge::mprisPlay() {
    runHandler([&] { window_.pressButton(RegionId::Play); });
}

void DesktopBridge::mprisPause() {
    runHandler([&] { window_.pressButton(RegionId::Pause); });
}

void DesktopBridge::mprisPlayPause() {
    runHandler([&] { window_.keyPressed(KeyAction::PlayPause); });
}

void DesktopBridge::mprisStop() {
    runHandler([&] { window_.pressButton(RegionId::Stop); });
}

void DesktopBridge::mprisNext() {
    runHandler([&] { window_.pressButton(RegionId::Next); });
}

void DesktopBridge::mprisPrevious() {
    runHandler([&] { window_.pressButton(RegionId::Previous); });
}

// Past the end counts as the next track, as the remote-control convention has it.
void DesktopBridge::mprisSeekBy(int64_t offsetUs) {
    runHandler([&] {
        if (!window_.core().trackOpen()) return;
        const int64_t target = window_.MP.Position() + offsetUs / kUsPerMs;
        if (target >= window_.MP.Length()) return window_.pressButton(RegionId::Next);
        window_.seekBy(static_cast<int32_t>(offsetUs / kUsPerMs));
    });
}

void DesktopBridge::mprisSetPosition(int64_t positionUs) {
    runHandler([&] {
        if (!window_.core().trackOpen()) return;
        const int64_t by = positionUs / kUsPerMs - window_.MP.Position();
        window_.seekBy(static_cast<int32_t>(by));
    });
}

void DesktopBridge::mprisOpenUri(const std::string& localOrUncPath) {
    runHandler([&] { window_.openUri(localOrUncPath); });
}

bool DesktopBridge::mprisBoxOpen() { return QtDialogs::boxOpen(); }

void DesktopBridge::mprisSetVolume(double volume) {
    runHandler([&] { window_.setVolume(volume); });
}

void DesktopBridge::mprisSetLooping(bool looping) {
    runHandler([&] {
        if (window_.core().looping() != looping) window_.pressButton(RegionId::Loop);
    });
}

void DesktopBridge::mprisRaise() { window_.raiseWindow(); }

void DesktopBridge::mprisQuit() { window_.close(); }
