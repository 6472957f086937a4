// The libmpv device. libmpv runs its own threads; this object is used on the GUI thread only.
// Its wakeup callback only queues a call on the GUI thread, which drains the events with
// mpv_wait_event(ctx, 0); every command drains first as well, so that a query sees an end that
// has happened even when the event loop has not run yet.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "mci/EngineLog.h"
#include "mci/MpvDeviceImpl.h"

namespace mci {
namespace mpvdevice {
namespace {

MCIERROR loadError(int mpvError) {
    switch (mpvError) {
        case MPV_ERROR_AO_INIT_FAILED:
        case MPV_ERROR_VO_INIT_FAILED:
            return MCIERR_HARDWARE;
        case MPV_ERROR_LOADING_FAILED:
            return MCIERR_FILE_READ;
        default:
            return MCIERR_INVALID_FILE;
    }
}

// Never destroyed with the program's statics (a device may outlive them). Devices are made on
// the GUI thread and, inside another driver's open, on the thread of a background open; they are
// used and destroyed on the GUI thread once open.
std::unordered_map<uint64_t, MpvDevice*>& liveDevices =
    *new std::unordered_map<uint64_t, MpvDevice*>;
std::mutex& liveLock = *new std::mutex;
std::atomic<uint64_t> nextSerial{1};

MpvDevice* liveDevice(uint64_t serial) {
    std::lock_guard guard(liveLock);
    auto it = liveDevices.find(serial);
    return it == liveDevices.end() ? nullptr : it->second;
}

}  // namespace

std::string secondsText(double seconds) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

MpvDevice::MpvDevice(EngineMedia media) : serial_(nextSerial++), media_(std::move(media)) {
    std::lock_guard guard(liveLock);
    liveDevices[serial_] = this;
}

MpvDevice::~MpvDevice() {
    {
        std::lock_guard guard(liveLock);
        liveDevices.erase(serial_);
    }
    retireEngine(ctx_, streams_, false);
}

void MpvDevice::wakeupCallback(void* data) {
    // Any libmpv thread. Only queues a call on the GUI thread (at most one at a time).
    auto* wakeup = static_cast<Wakeup*>(data);
    wakeup->pending = true;
    if (wakeup->queued.exchange(true)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        wakeup->queued = false;
        return;
    }
    const uint64_t serial = wakeup->serial;
    QMetaObject::invokeMethod(
        app,
        [serial] {
            if (MpvDevice* device = liveDevice(serial)) device->onWakeup();
        },
        Qt::QueuedConnection);
}

void MpvDevice::wakeLater(uint64_t serial) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [serial] {
            if (MpvDevice* device = liveDevice(serial)) device->drain();
        },
        Qt::QueuedConnection);
}

void MpvDevice::wakeLater(uint64_t serial, std::chrono::milliseconds delay) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QTimer::singleShot(delay, app, [serial] {
        if (MpvDevice* device = liveDevice(serial)) device->drain();
    });
}

MCIERROR MpvDevice::open(OpenRequest& request, DeviceEvents& events) {
    if (ctx_) return takeOver(events);  // handed over by the device this one followed
    const bool ownMedia = !media_.uri.empty();
    if (!request.reader && !ownMedia) return MCIERR_FILENAME_REQUIRED;
    events_ = &events;
    driverFile_ = request.driverFile;
    streams_ = std::make_shared<ElementStreams>();
    uri_ = media_.uri;
    if (!ownMedia) {
        auto source = std::make_shared<StreamSource>(std::move(request.reader),
                                                     elementUri(request.extension));
        uri_ = source->uri();
        streams_->add(std::move(source));
    }
    ctx_ = createEngine(request.fileName);
    if (!ctx_) return MCIERR_DRIVER_INTERNAL;
    if (!ownMedia && addElementStreams(ctx_, streams_.get()) < 0) return MCIERR_DRIVER_INTERNAL;
    for (const auto& [name, value] : media_.options) {
        if (mpv_set_property_string(ctx_, name.c_str(), value.c_str()) < 0) {
            return MCIERR_DRIVER_INTERNAL;
        }
    }
    mpv_request_log_messages(ctx_, "warn");
    // Every property read waits for libmpv's core thread to let go of its state: about 12 us of
    // the caller's time and a wakeup of the core, which at some fifteen reads a tick was most of
    // the GUI thread's work while playing. What changes rarely is observed and kept here instead.
    mpv_observe_property(ctx_, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(ctx_, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(ctx_, 0, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(ctx_, 0, "duration", MPV_FORMAT_DOUBLE);

    const char* load[] = {"loadfile", uri_.c_str(), nullptr};
    if (mpv_command(ctx_, load) < 0) return MCIERR_DRIVER_INTERNAL;
    entryId_ = integer("playlist/0/id");
    // Ready when the file is loaded and the first frames are decoded (the initial "seek").
    const bool ready =
        waitFor(Clock::now() + kOpenLimit, [this] { return failed_ || (loaded_ && restarted_); });
    if (failed_) return loadError(loadError_);
    if (!ready) return MCIERR_DEVICE_NOT_READY;
    if (integer("playlist-count") > 1) return MCIERR_INVALID_FILE;  // a playlist, not media

    hasAudio_ = integer("current-tracks/audio/id") > 0;
    hasVideo_ = integer("current-tracks/video/id") > 0 && !flag("current-tracks/video/albumart");
    if (!hasAudio_ && !hasVideo_) return MCIERR_INVALID_FILE;
    state_ = State::Stopped;
    heldMs_ = 0;
    // Last: from here on the GUI thread drains this device, though the open may have run on
    // another thread.
    wakeup_.serial = serial_;
    wakeup_.pending = true;  // what came after the last drain of the open has woken nobody
    mpv_set_wakeup_callback(ctx_, wakeupCallback, &wakeup_);
    return 0;
}

bool MpvDevice::waitFor(Clock::time_point deadline, const std::function<bool()>& done) {
    drain();
    while (!done()) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        // Also woken every 50 ms, so that a condition read from properties is seen.
        const double timeout = std::min(0.05, std::chrono::duration<double>(left).count());
        const mpv_event* event = mpv_wait_event(ctx_, timeout);
        if (event->event_id != MPV_EVENT_NONE) handle(*event);
        drain();
    }
    return true;
}

void MpvDevice::drain() {
    if (!ctx_) return;
    // Asking an empty queue costs about 75 us (libmpv sleeps through an already expired timed
    // wait), and every command drains first. Once the wakeup callback is installed, libmpv calls
    // it for whatever it queues after an empty answer, so an empty queue need not be asked again.
    const bool signalled = wakeup_.pending.exchange(false);
    if (wakeup_.serial == 0 || signalled) {
        for (;;) {
            const mpv_event* event = mpv_wait_event(ctx_, 0);
            if (event->event_id == MPV_EVENT_NONE) break;
            handle(*event);
        }
    }
    settle();
}

void MpvDevice::settle() {
    tendCue();
    checkEnd();
    offerTakeOver();
}

void MpvDevice::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
            recordEngineLog(msg->level, msg->prefix, msg->text);
            break;
        }
        case MPV_EVENT_START_FILE:
            loadingEntry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
            break;
        case MPV_EVENT_FILE_LOADED:
            if (handedOver_) {
                cueLoaded_ = true;
            } else if (ownLoad()) {
                loaded_ = true;
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            observed(*static_cast<const mpv_event_property*>(event.data));
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (handedOver_ || !ownLoad()) break;
            restarted_ = true;
            if (state_ == State::Seeking) state_ = State::Stopped;
            break;
        case MPV_EVENT_END_FILE:
            endOfEntry(*static_cast<const mpv_event_end_file*>(event.data));
            break;
        case MPV_EVENT_SHUTDOWN:
            failed_ = true;
            state_ = State::NotReady;
            break;
        default:
            break;
    }
}

void MpvDevice::endOfEntry(const mpv_event_end_file& end) {
    const bool error = end.reason == MPV_END_FILE_REASON_ERROR;
    if (cue_ && cue_->entryId != 0 && end.playlist_entry_id == cue_->entryId) {
        // The cued element, after the engine moved on to it: it could not be played after all.
        if (error && handedOver_) cueFailed_ = true;
        return;
    }
    // Entries that are no longer this device's (an element played before it, handed over).
    if (entryId_ != 0 && end.playlist_entry_id != entryId_) return;
    if (!error && cue_ && cue_->entryId != 0) {
        handOver();  // the engine goes on with the cue, without a pause
        return;
    }
    if (error) loadError_ = end.error;
    // With keep-open a file never ends by itself: any other end is a failure (an error, or a
    // playlist handing over to its entries).
    failed_ = true;
    const bool wasPlaying = state_ == State::Playing;
    state_ = State::NotReady;
    if (wasPlaying && events_) events_->playFailed();
}

void MpvDevice::observed(const mpv_event_property& property) {
    if (handedOver_) return;  // what the engine says now is about the cued element
    const std::string_view name = property.name;
    const bool isFlag = property.format == MPV_FORMAT_FLAG;
    if (name == "eof-reached") {
        eofSeen_ = isFlag && *static_cast<const int*>(property.data);
    } else if (name == "core-idle") {
        coreIdle_ = !isFlag || *static_cast<const int*>(property.data);
    } else if (name == "duration") {
        durationS_.reset();
        if (property.format == MPV_FORMAT_DOUBLE) {
            durationS_ = *static_cast<const double*>(property.data);
        }
    }
}

void MpvDevice::checkEnd() {
    // With keep-open, libmpv pauses itself when the sound has really ended; a play started at
    // the end ends at once.
    if (state_ != State::Playing) return;
    if (handedOver_ && !atEnd_ && !cueHeard()) return;
    // The observed eof-reached says when to look: it turns true only in the last fraction of a
    // second (and may lag a seek back from the end, so the reads decide). eof-reached is read
    // before "pause", whose option lookup costs over ten times a plain read.
    if (!handedOver_ && !atEnd_ && !(eofSeen_ && flag("eof-reached") && flag("pause"))) return;
    state_ = State::Stopped;
    atEnd_ = true;
    heldMs_ = lengthMs();
    if (events_) events_->playEnded();
}

MCIERROR MpvDevice::play(std::optional<DWORD> from, std::optional<DWORD> to) {
    if (failed_ || !ctx_) return MCIERR_DEVICE_NOT_READY;
    if (to) return MCIERR_UNSUPPORTED_FUNCTION;
    if (from) {
        if (MCIERROR error = seek(*from, true)) return error;
    }
    return startPlaying();
}

MCIERROR MpvDevice::startPlaying() {
    if (state_ == State::Playing) return 0;
    lastReportedMs_ = heldMs_;
    lastRawMs_ = -1;
    if (atEnd_) {
        // Nothing left to play: the end is reported from the queued drain, not from here.
        state_ = State::Playing;
        queueWakeup();
        return 0;
    }
    int no = 0;
    if (mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &no) < 0) return MCIERR_DRIVER_INTERNAL;
    state_ = State::Playing;
    return 0;
}

void MpvDevice::waitWhilePlaying(std::chrono::milliseconds limit) {
    if (!ctx_) return;
    waitFor(Clock::now() + limit,
            [this] { return state_ != State::Playing && state_ != State::Seeking; });
}

MCIERROR MpvDevice::halt(State state) {
    if (failed_ || !ctx_) return MCIERR_DEVICE_NOT_READY;
    if (handedOver_) {
        // What sounds is the cued element's: it stops too, and this device stays at its end.
        int yes = 1;
        mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &yes);
        atEnd_ = true;
        heldMs_ = lengthMs();
        if (state_ == State::Playing) state_ = state;
        return 0;
    }
    if (state_ == State::Playing) {
        heldMs_ = positionMs();
        int yes = 1;
        if (mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &yes) < 0) {
            return MCIERR_DRIVER_INTERNAL;
        }
        state_ = state;
    } else if (state_ == State::Paused && state == State::Stopped) {
        state_ = State::Stopped;
    }
    return 0;
}

MCIERROR MpvDevice::resume() {
    if (failed_ || !ctx_) return MCIERR_DEVICE_NOT_READY;
    if (state_ == State::Playing) return 0;
    if (state_ != State::Paused) return MCIERR_NONAPPLICABLE_FUNCTION;
    return startPlaying();
}

MCIERROR MpvDevice::seek(DWORD to, bool wait) {
    if (failed_ || !ctx_) return MCIERR_DEVICE_NOT_READY;
    const DWORD length = lengthMs();
    if (to > length) return MCIERR_OUTOFRANGE;
    if (handedOver_ && to == length) {
        // Already past its end, the engine playing on in the cue as a skip to it leaves it.
        state_ = State::Stopped;
        atEnd_ = true;
        heldMs_ = length;
        return 0;
    }
    // Elsewhere in media the engine has left, or is still loading again: it cannot seek there.
    if (handedOver_ || !loaded_) return reclaim(to, wait);
    if (to == length && cue_) {
        // Skipping a playing element to its end plays the cue at once; otherwise the element
        // must stand at its end, which libmpv keeps only for the last entry of its playlist.
        if (state_ == State::Playing) return skipToCue();
        withdrawCue();
    }
    int yes = 1;
    // A device that would not pause still seeks; it stands still once it gets there.
    if (const int error = mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &yes); error < 0) {
        logIgnoredFailure(std::string("pause before a seek: ") + mpv_error_string(error));
    }
    // A seek to the length goes to the exact duration: libmpv then stands at the end.
    const double target = (to == length) ? number("duration").value_or(0) : to / 1000.0;
    const std::string seconds = secondsText(target);
    const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
    if (mpv_command(ctx_, command) < 0) return MCIERR_DRIVER_INTERNAL;
    restarted_ = false;
    state_ = State::Seeking;
    atEnd_ = (to == length);
    heldMs_ = to;
    if (wait) waitFor(Clock::now() + kSeekLimit, [this] { return state_ != State::Seeking; });
    return 0;
}

}  // namespace mpvdevice

std::unique_ptr<Device> makeMpvDevice() { return std::make_unique<mpvdevice::MpvDevice>(); }

std::unique_ptr<Device> makeMpvDevice(EngineMedia media) {
    return std::make_unique<mpvdevice::MpvDevice>(std::move(media));
}

}  // namespace mci
