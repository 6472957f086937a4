// The libmpv device's cue: the element its engine plays on into, without a pause, when the media
// end. The cue is checked on a thread of its own first (libmpv drops the sound still buffered
// when the entry after the last one fails, so an unplayable cue must never be reached), then
// appended to the engine's playlist, which goes on into it as soon as the media end. The
// device whose media are done stays open, stopped at its end, until it is closed; its engine then
// goes to a new device for the cued element.
#include <thread>

#include "mci/EngineLog.h"
#include "mci/MpvDeviceImpl.h"

namespace mci::mpvdevice {

MCIERROR MpvDevice::cue(std::unique_ptr<OpenRequest> request) {
    if (failed_ || !ctx_) return MCIERR_DEVICE_NOT_READY;
    // A picture would move to the cued element's window, a rendered element has no stream.
    if (request && (hasVideo_ || !media_.uri.empty())) return MCIERR_UNSUPPORTED_FUNCTION;
    if (request && !request->reader && !request->openReader) return MCIERR_UNSUPPORTED_FUNCTION;
    if (handedOver_) {
        // The engine has moved on already, into an element the caller no longer goes to next.
        silenceCue();
        return MCIERR_NONAPPLICABLE_FUNCTION;
    }
    dropCue();
    if (!request) return 0;
    auto source = request->reader ? std::make_shared<StreamSource>(std::move(request->reader),
                                                                   elementUri(request->extension))
                                  : std::make_shared<StreamSource>(std::move(request->openReader),
                                                                   elementUri(request->extension));
    streams_->add(source);
    cue_ = std::make_unique<Cue>();
    cue_->source = source;
    cue_->driverFile = request->driverFile;
    // Nothing else may wake the device before its media end: the answer does.
    const uint64_t serial = serial_;
    cue_->check = checkPlayableSound(source, [serial] { wakeLater(serial); });
    return 0;
}

void MpvDevice::withdrawCue() {
    if (!cue_ || cue_->entryId == 0) return;
    // Every entry but the one playing: the cue is the only other.
    const char* clear[] = {"playlist-clear", nullptr};
    if (const int error = mpv_command(ctx_, clear); error < 0) {
        logIgnoredFailure(std::string("withdrawing a cue: ") + mpv_error_string(error));
    }
    cue_->entryId = 0;
}

void MpvDevice::dropCue() {
    if (!cue_) return;
    withdrawCue();
    cue_->source->cancel();  // a check still running ends at once
    streams_->remove(cue_->source->uri());
    // Closing a reader on a share may wait for the share: never on this thread.
    std::thread([source = std::move(cue_->source)] {}).detach();
    cue_.reset();
}

bool MpvDevice::appendCue() {
    const char* append[] = {"loadfile", cue_->source->uri().c_str(), "append", nullptr};
    if (mpv_command(ctx_, append) < 0) return false;
    const std::string last = "playlist/" + std::to_string(integer("playlist-count") - 1) + "/id";
    cue_->entryId = integer(last.c_str());
    return cue_->entryId != 0;
}

void MpvDevice::tendCue() {
    if (!cue_ || cue_->entryId != 0 || handedOver_ || failed_ || !ctx_) return;
    if (!cue_->playable) {
        if (cue_->check.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        cue_->playable = cue_->check.get();
    }
    // Once libmpv holds the end (keep-open), an entry added after it is no longer played on into.
    if (!*cue_->playable || atEnd_ || state_ == State::Seeking || eofSeen_) return;
    appendCue();
}

MCIERROR MpvDevice::skipToCue() {
    // The user asked to move on now: what a check would guard is given up anyway.
    if (cue_->entryId == 0 && !appendCue()) return MCIERR_DRIVER_INTERNAL;
    const DWORD length = lengthMs();
    const char* next[] = {"playlist-next", "force", nullptr};
    if (mpv_command(ctx_, next) < 0) return MCIERR_DRIVER_INTERNAL;
    handOver();
    handedLengthMs_ = length;
    state_ = State::Stopped;
    atEnd_ = true;
    heldMs_ = length;
    return 0;
}

void MpvDevice::handOver() {
    if (handedOver_) return;
    handedLengthMs_ = lengthMs();
    handedOver_ = true;
    cueLoaded_ = false;
}

bool MpvDevice::cueHeard() {
    if (cueFailed_) return true;
    if (!cueLoaded_) return false;
    const std::optional<double> seconds = number("time-pos");
    return seconds && *seconds >= 0;
}

void MpvDevice::silenceCue() {
    // As a stop does once the engine has moved on: this device stays at its end, which a play
    // in progress reports as reached.
    int yes = 1;
    mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &yes);
    atEnd_ = true;
    heldMs_ = lengthMs();
}

MCIERROR MpvDevice::reclaim(DWORD to, bool wait) {
    // The engine has moved on to the cue (or is still loading this device's element again), but
    // this device is asked to stand elsewhere in its own media: the engine loads its element once
    // more, paused at that position; the cue follows it again later. Loading may take a while on
    // a share, so nothing waits for it here: the device answers as one whose seek has completed
    // (or, without `wait`, is still seeking), and a play meanwhile starts once the load is done.
    int yes = 1;
    mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &yes);
    const std::string start = "start=" + secondsText(to / 1000.0);
    const char* load[] = {"loadfile", uri_.c_str(), "replace", start.c_str(), nullptr};
    if (mpv_command(ctx_, load) < 0) return MCIERR_DRIVER_INTERNAL;
    entryId_ = integer("playlist/0/id");
    if (cue_) cue_->entryId = 0;  // gone with the replace
    handedOver_ = false;
    cueLoaded_ = false;
    cueFailed_ = false;
    loaded_ = false;
    restarted_ = false;
    atEnd_ = to == lengthMs();  // the cue is then not added again: the device stands at its end
    state_ = wait ? State::Stopped : State::Seeking;
    heldMs_ = to;
    return 0;
}

std::unique_ptr<Device> MpvDevice::takeCued() {
    if (!handedOver_ || cueFailed_ || failed_ || !ctx_ || !cue_) return nullptr;
    auto next = std::make_unique<MpvDevice>();
    next->ctx_ = ctx_;
    next->streams_ = std::move(streams_);
    next->uri_ = cue_->source->uri();
    next->entryId_ = cue_->entryId;
    next->driverFile_ = cue_->driverFile;
    next->channels_ = channels_;
    next->loaded_ = cueLoaded_;
    next->hasAudio_ = true;  // checked
    next->takeOverBy_ = Clock::now() + kOpenLimit;
    // Its events go to the new device from here on; it must be known by its serial before
    // libmpv can call.
    next->wakeup_.serial = next->serial_;
    next->wakeup_.pending = true;
    mpv_set_wakeup_callback(ctx_, wakeupCallback, &next->wakeup_);
    ctx_ = nullptr;
    cue_.reset();
    return next;
}

bool MpvDevice::readyToTakeOver() {
    drain();
    return failed_ || loaded_ || Clock::now() >= takeOverBy_;
}

void MpvDevice::whenReadyToTakeOver(std::function<void()> ready) {
    takeOverReady_ = std::move(ready);
    // The engine wakes the device for the load or its failure; this, for the bound.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(takeOverBy_ - Clock::now());
    wakeLater(serial_, std::max(left, std::chrono::milliseconds(0)));
}

void MpvDevice::offerTakeOver() {
    if (!takeOverReady_ || !(failed_ || loaded_ || Clock::now() >= takeOverBy_)) return;
    std::function<void()> ready = std::move(takeOverReady_);
    takeOverReady_ = nullptr;
    ready();
}

MCIERROR MpvDevice::takeOver(DeviceEvents& events) {
    events_ = &events;
    // Bounded like an open: the engine may still be loading the element.
    const bool ready = waitFor(takeOverBy_, [this] { return failed_ || loaded_; });
    if (failed_) return MCIERR_INVALID_FILE;
    if (!ready) return MCIERR_DEVICE_NOT_READY;
    // The entries played before this one go; the next cue is added after it.
    const char* clear[] = {"playlist-clear", nullptr};
    mpv_command(ctx_, clear);
    restarted_ = true;
    eofSeen_ = flag("eof-reached");
    coreIdle_ = flag("core-idle");
    durationS_ = number("duration");
    if (flag("pause")) {
        state_ = State::Stopped;
        heldMs_ = std::max(0.0, number("time-pos").value_or(0) * 1000);
    } else {
        state_ = State::Playing;
        lastReportedMs_ = 0;
        lastRawMs_ = -1;
    }
    return 0;
}

}  // namespace mci::mpvdevice
