// The libmpv device. libmpv runs its own threads; this object is used on the GUI thread only.
// Its wakeup callback only queues a call on the GUI thread, which drains the events with
// mpv_wait_event(ctx, 0); every command drains first as well, so that a query sees an end that
// has happened even when the event loop has not run yet.
#include "mci/MpvDevice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "mci/EngineLog.h"
#include "mci/MpvEngine.h"
#include "mci/MpvStream.h"

namespace mci {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kOpenLimit = std::chrono::seconds(8);
constexpr auto kSeekLimit = std::chrono::seconds(3);
// time-pos moves in steps of 20-50 ms; positions in between are interpolated, never further.
constexpr double kMaxInterpolationMs = 100.0;

enum class State { NotReady, Stopped, Playing, Paused, Seeking };

// The pan filter that lets only the chosen channels through (left to left, right to right).
std::string channelFilter(AudioChannels ch) {
    if (ch.left && ch.right) return "";
    std::string pan = "pan=stereo|c0=";
    pan += ch.left ? "c0" : "0*c0";
    pan += "|c1=";
    pan += ch.right ? "c1" : "0*c1";
    return "@vurochannels:lavfi=[aformat=channel_layouts=stereo," + pan + "]";
}

std::string secondsText(double seconds) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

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

class MpvDevice;
std::unordered_map<uint64_t, MpvDevice*> liveDevices;  // GUI thread only
uint64_t nextSerial = 1;

struct Wakeup {
    uint64_t serial = 0;
    std::atomic<bool> queued{false};
};

class MpvDevice final : public Device {
public:
    explicit MpvDevice(EngineMedia media = {}) : serial_(nextSerial++), media_(std::move(media)) {
        liveDevices[serial_] = this;
    }
    ~MpvDevice() override {
        liveDevices.erase(serial_);
        retireEngine(ctx_, source_, false);
    }

    MCIERROR open(OpenRequest& request, DeviceEvents& events) override;
    void close(bool wait) override {
        retireEngine(ctx_, source_, wait);
        ctx_ = nullptr;
        source_.reset();
    }
    void update() override { drain(); }

    MCIERROR play(std::optional<DWORD> from, std::optional<DWORD> to) override;
    void waitWhilePlaying(std::chrono::milliseconds limit) override;
    MCIERROR stop() override { return halt(State::Stopped); }
    MCIERROR pause() override { return halt(State::Paused); }
    MCIERROR resume() override;
    MCIERROR seek(DWORD to, bool wait) override;

    MCIERROR status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) override;
    MCIERROR capability(DWORD item, DWORD& value) override;
    MCIERROR where(bool destination, MCI_RECT& rect) override;
    MCIERROR setTimeFormat(DWORD format) override {
        return format == MCI_FORMAT_MILLISECONDS ? 0 : MCIERR_BAD_TIME_FORMAT;
    }
    MCIERROR setAudio(AudioChannels channels) override;
    AudioChannels audio() const override { return channels_; }

    void onWakeup() {
        wakeup_.queued = false;
        drain();
    }

private:
    static void wakeupCallback(void* data);
    void queueWakeup() { wakeupCallback(&wakeup_); }

    void drain();
    void handle(const mpv_event& event);
    void checkEnd();
    MCIERROR halt(State state);
    MCIERROR startPlaying();
    bool waitFor(Clock::time_point deadline, const std::function<bool()>& done);

    bool flag(const char* name) {
        int value = 0;
        return mpv_get_property(ctx_, name, MPV_FORMAT_FLAG, &value) >= 0 && value;
    }
    std::optional<double> number(const char* name) {
        double value = 0;
        if (mpv_get_property(ctx_, name, MPV_FORMAT_DOUBLE, &value) < 0) return std::nullopt;
        return value;
    }
    int64_t integer(const char* name) {
        int64_t value = 0;
        return mpv_get_property(ctx_, name, MPV_FORMAT_INT64, &value) >= 0 ? value : 0;
    }
    DWORD lengthMs();
    DWORD positionMs();
    double rawPositionMs();

    const uint64_t serial_;
    const EngineMedia media_;  // played instead of the element when it has a URI
    Wakeup wakeup_;
    mpv_handle* ctx_ = nullptr;
    std::shared_ptr<StreamSource> source_;
    DeviceEvents* events_ = nullptr;
    std::string driverFile_;

    State state_ = State::NotReady;
    bool loaded_ = false;
    bool restarted_ = false;  // the last load or seek has completed
    int loadError_ = 0;
    bool failed_ = false;
    bool atEnd_ = false;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    AudioChannels channels_;

    // Positions while stopped, paused or seeking: where the device stands.
    double heldMs_ = 0;
    // Interpolation while playing.
    double lastRawMs_ = -1;
    Clock::time_point rawChangedAt_;
    double lastReportedMs_ = 0;
};

void MpvDevice::wakeupCallback(void* data) {
    // Any libmpv thread. Only queues a call on the GUI thread (at most one at a time).
    auto* wakeup = static_cast<Wakeup*>(data);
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
            auto it = liveDevices.find(serial);
            if (it != liveDevices.end()) it->second->onWakeup();
        },
        Qt::QueuedConnection);
}

MCIERROR MpvDevice::open(OpenRequest& request, DeviceEvents& events) {
    const bool ownMedia = !media_.uri.empty();
    if (!request.reader && !ownMedia) return MCIERR_FILENAME_REQUIRED;
    events_ = &events;
    driverFile_ = request.driverFile;
    if (!ownMedia) {
        source_ = std::make_shared<StreamSource>(std::move(request.reader),
                                                 elementUri(request.extension));
    }
    ctx_ = createEngine(request.fileName);
    if (!ctx_) return MCIERR_DRIVER_INTERNAL;
    if (source_ && addElementStream(ctx_, source_.get()) < 0) return MCIERR_DRIVER_INTERNAL;
    for (const auto& [name, value] : media_.options) {
        if (mpv_set_property_string(ctx_, name.c_str(), value.c_str()) < 0) {
            return MCIERR_DRIVER_INTERNAL;
        }
    }
    mpv_request_log_messages(ctx_, "warn");
    mpv_observe_property(ctx_, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(ctx_, 0, "eof-reached", MPV_FORMAT_FLAG);

    const char* load[] = {"loadfile", ownMedia ? media_.uri.c_str() : source_->uri().c_str(),
                          nullptr};
    if (mpv_command(ctx_, load) < 0) return MCIERR_DRIVER_INTERNAL;
    // Ready when the file is loaded and the first frames are decoded (the initial "seek").
    const bool ready = waitFor(Clock::now() + kOpenLimit, [this] {
        return failed_ || (loaded_ && restarted_);
    });
    if (failed_) return loadError(loadError_);
    if (!ready) return MCIERR_DEVICE_NOT_READY;
    if (integer("playlist-count") > 1) return MCIERR_INVALID_FILE;  // a playlist, not media

    hasAudio_ = integer("current-tracks/audio/id") > 0;
    hasVideo_ = integer("current-tracks/video/id") > 0 && !flag("current-tracks/video/albumart");
    if (!hasAudio_ && !hasVideo_) return MCIERR_INVALID_FILE;
    wakeup_.serial = serial_;
    mpv_set_wakeup_callback(ctx_, wakeupCallback, &wakeup_);
    state_ = State::Stopped;
    heldMs_ = 0;
    return 0;
}

bool MpvDevice::waitFor(Clock::time_point deadline, const std::function<bool()>& done) {
    drain();
    while (!done()) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        // Also woken every 50 ms, so that a condition read from properties is seen.
        const double timeout =
            std::min(0.05, std::chrono::duration<double>(left).count());
        const mpv_event* event = mpv_wait_event(ctx_, timeout);
        if (event->event_id != MPV_EVENT_NONE) handle(*event);
        drain();
    }
    return true;
}

void MpvDevice::drain() {
    if (!ctx_) return;
    for (;;) {
        const mpv_event* event = mpv_wait_event(ctx_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
    checkEnd();
}

void MpvDevice::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
            recordEngineLog(msg->level, msg->prefix, msg->text);
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            loaded_ = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            restarted_ = true;
            if (state_ == State::Seeking) state_ = State::Stopped;
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) loadError_ = end->error;
            // With keep-open a file never ends by itself: any end is a failure (an error, or a
            // playlist handing over to its entries).
            failed_ = true;
            const bool wasPlaying = state_ == State::Playing;
            state_ = State::NotReady;
            if (wasPlaying && events_) events_->playFailed();
            break;
        }
        case MPV_EVENT_SHUTDOWN:
            failed_ = true;
            state_ = State::NotReady;
            break;
        default:
            break;
    }
}

void MpvDevice::checkEnd() {
    // With keep-open, libmpv pauses itself when the sound has really ended; a play started at
    // the end ends at once.
    if (state_ != State::Playing) return;
    if (!atEnd_ && !(flag("pause") && flag("eof-reached"))) return;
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
    int yes = 1;
    mpv_set_property(ctx_, "pause", MPV_FORMAT_FLAG, &yes);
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

DWORD MpvDevice::lengthMs() {
    const double seconds = number("duration").value_or(0);
    return seconds > 0 ? static_cast<DWORD>(std::llround(seconds * 1000)) : 0;
}

double MpvDevice::rawPositionMs() { return number("time-pos").value_or(0) * 1000; }

DWORD MpvDevice::positionMs() {
    const DWORD length = lengthMs();
    if (atEnd_) return length;
    if (state_ != State::Playing) return static_cast<DWORD>(std::llround(heldMs_));
    const auto now = Clock::now();
    const double raw = rawPositionMs();
    if (raw != lastRawMs_) {
        lastRawMs_ = raw;
        rawChangedAt_ = now;
    }
    double ms = raw;
    if (!flag("core-idle")) {
        const double since =
            std::chrono::duration<double, std::milli>(now - rawChangedAt_).count();
        ms += std::min(since, kMaxInterpolationMs);
    }
    // Never backwards during a play; the length only once the end is really reached.
    ms = std::max(ms, lastReportedMs_);
    if (length > 0) ms = std::min(ms, static_cast<double>(length - 1));
    lastReportedMs_ = ms;
    return static_cast<DWORD>(std::llround(ms));
}

MCIERROR MpvDevice::status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) {
    if (track && *track != 1) return MCIERR_OUTOFRANGE;
    switch (item) {
        case MCI_STATUS_LENGTH:
            value = lengthMs();
            return 0;
        case MCI_STATUS_POSITION:
            value = positionMs();
            return 0;
        case MCI_STATUS_MODE:
            switch (state_) {
                case State::NotReady: value = MCI_MODE_NOT_READY; break;
                case State::Stopped: value = MCI_MODE_STOP; break;
                case State::Playing: value = MCI_MODE_PLAY; break;
                case State::Paused: value = MCI_MODE_PAUSE; break;
                case State::Seeking: value = MCI_MODE_SEEK; break;
            }
            return 0;
        case MCI_STATUS_NUMBER_OF_TRACKS:
        case MCI_STATUS_CURRENT_TRACK:
            value = 1;
            return 0;
        case MCI_STATUS_MEDIA_PRESENT:
            value = 1;
            return 0;
        case MCI_STATUS_READY:
            value = failed_ ? 0 : 1;
            return 0;
        case MCI_STATUS_TIME_FORMAT:
            value = MCI_FORMAT_MILLISECONDS;
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR MpvDevice::capability(DWORD item, DWORD& value) {
    switch (item) {
        case MCI_GETDEVCAPS_CAN_PLAY:
        case MCI_GETDEVCAPS_USES_FILES:
        case MCI_GETDEVCAPS_COMPOUND_DEVICE:
            value = 1;
            return 0;
        case MCI_GETDEVCAPS_CAN_RECORD:
        case MCI_GETDEVCAPS_CAN_EJECT:
        case MCI_GETDEVCAPS_CAN_SAVE:
            value = 0;
            return 0;
        case MCI_GETDEVCAPS_HAS_AUDIO:
            value = hasAudio_ ? 1 : 0;
            return 0;
        case MCI_GETDEVCAPS_HAS_VIDEO:
            value = hasVideo_ ? 1 : 0;
            return 0;
        case MCI_GETDEVCAPS_DEVICE_TYPE:
            value = driverFile_ == "mciwave.drv" ? MCI_DEVTYPE_WAVEFORM_AUDIO
                                                 : MCI_DEVTYPE_DIGITAL_VIDEO;
            return 0;
        default:
            return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR MpvDevice::where(bool destination, MCI_RECT& rect) {
    rect = {};
    if (!hasVideo_ || !ctx_) return 0;  // no picture: an empty rectangle
    int64_t width = integer("width"), height = integer("height");
    if (destination) {
        // The window's size once it is shown, else the size it will be shown at.
        width = integer("osd-width");
        height = integer("osd-height");
        if (width <= 0 || height <= 0) {
            width = integer("dwidth");
            height = integer("dheight");
        }
    }
    rect.right = static_cast<int32_t>(width);
    rect.bottom = static_cast<int32_t>(height);
    return 0;
}

MCIERROR MpvDevice::setAudio(AudioChannels channels) {
    if (!ctx_) return MCIERR_DEVICE_NOT_READY;
    if (channels == channels_) return 0;
    const std::string filter = channelFilter(channels);
    if (mpv_set_property_string(ctx_, "af", filter.c_str()) < 0) return MCIERR_DRIVER_INTERNAL;
    channels_ = channels;
    // Sound decoded before the change waits in libmpv's buffers; while not playing, drop it by
    // going to where the device stands, so that the next play starts with the new channels.
    if (state_ == State::Stopped || state_ == State::Paused) {
        const double target = atEnd_ ? number("duration").value_or(0) : heldMs_ / 1000.0;
        const std::string seconds = secondsText(target);
        const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
        restarted_ = false;
        if (mpv_command(ctx_, command) >= 0) {
            waitFor(Clock::now() + kSeekLimit, [this] { return restarted_ || failed_; });
        }
    }
    return 0;
}

}  // namespace

std::unique_ptr<Device> makeMpvDevice() { return std::make_unique<MpvDevice>(); }

std::unique_ptr<Device> makeMpvDevice(EngineMedia media) {
    return std::make_unique<MpvDevice>(std::move(media));
}

}  // namespace mci
