// The libmpv device's class, shared by its files: MpvDevice.cpp (opening, events, playing,
// seeking) and MpvDeviceQueries.cpp (status, capabilities, picture, channels). Internal to the
// library; other drivers use makeMpvDevice().
#pragma once

#include <mpv/client.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "mci/Driver.h"
#include "mci/MpvDevice.h"
#include "mci/MpvEngine.h"
#include "mci/MpvStream.h"

namespace mci::mpvdevice {

using Clock = std::chrono::steady_clock;

constexpr auto kOpenLimit = std::chrono::seconds(8);
constexpr auto kSeekLimit = std::chrono::seconds(3);
// time-pos moves in steps of 20-50 ms; positions in between are interpolated, never further.
constexpr double kMaxInterpolationMs = 100.0;

enum class State { NotReady, Stopped, Playing, Paused, Seeking };

// "seek <seconds> absolute+exact" text for a position, in the C locale whatever Qt has set.
std::string secondsText(double seconds);

struct Wakeup {
    uint64_t serial = 0;
    std::atomic<bool> queued{false};
    // libmpv has signalled since its queue was last found empty.
    std::atomic<bool> pending{true};
};

class MpvDevice final : public Device {
  public:
    explicit MpvDevice(EngineMedia media = {});
    ~MpvDevice() override;

    MCIERROR open(OpenRequest& request, DeviceEvents& events) override;
    void close(bool wait) override {
        // The sound stops at once either way; only a file being written is worth the caller's
        // wait for the engine's teardown, which is bounded only at seconds.
        retireEngine(ctx_, streams_, wait && outputIsFile());
        ctx_ = nullptr;
        streams_.reset();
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

    MCIERROR cue(std::unique_ptr<OpenRequest> request) override;
    bool cueTaken() const override { return handedOver_; }
    std::unique_ptr<Device> takeCued() override;
    bool readyToTakeOver() override;
    void whenReadyToTakeOver(std::function<void()> ready) override;

    void onWakeup() {
        wakeup_.queued = false;
        drain();
    }

  private:
    static void wakeupCallback(void* data);
    // From any thread: the device with this serial, if it still lives, drains on the GUI thread.
    static void wakeLater(uint64_t serial);
    // The same after `delay`; GUI thread only.
    static void wakeLater(uint64_t serial, std::chrono::milliseconds delay);
    void queueWakeup() { wakeupCallback(&wakeup_); }

    void drain();
    // What follows every drain: the cue tended, an end reported, a waiting take-over answered.
    void settle();
    void handle(const mpv_event& event);
    void endOfEntry(const mpv_event_end_file& end);
    // Cued elements (MpvCue.cpp).
    void tendCue();
    bool appendCue();
    void dropCue();
    void withdrawCue();
    MCIERROR skipToCue();
    void silenceCue();
    MCIERROR reclaim(DWORD to, bool wait);
    void offerTakeOver();
    void handOver();
    bool cueHeard();
    MCIERROR takeOver(DeviceEvents& events);
    void observed(const mpv_event_property& property);
    // Whether what the engine loads now is this device's media, not a cue it played on into
    // before loading them again (reclaim). Unknown (a device handed over mid-load) counts as ours.
    bool ownLoad() const { return loadingEntry_ == 0 || loadingEntry_ == entryId_; }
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
    std::shared_ptr<ElementStreams> streams_;
    std::string uri_;           // of the element this device plays
    int64_t entryId_ = 0;       // its entry in the engine's playlist
    int64_t loadingEntry_ = 0;  // the entry the engine last began to load

    // The element played on into: checked on a thread of its own, then added to the engine's
    // playlist after this device's media, which libmpv goes on into when they end.
    struct Cue {
        std::shared_ptr<StreamSource> source;
        std::string driverFile;
        std::future<bool> check;
        std::optional<bool> playable;
        int64_t entryId = 0;  // in the playlist; 0: not there
    };
    std::unique_ptr<Cue> cue_;
    bool handedOver_ = false;              // the engine has left this device's media for the cue
    bool cueLoaded_ = false;               // ... and has loaded the cue
    bool cueFailed_ = false;               // ... which it then could not play
    std::optional<DWORD> handedLengthMs_;  // this device's length, kept once the engine moved on
    // A device handed over by takeCued(): when its open stops waiting for the element's load, and
    // who waits for that.
    Clock::time_point takeOverBy_;
    std::function<void()> takeOverReady_;
    DeviceEvents* events_ = nullptr;
    std::string driverFile_;

    State state_ = State::NotReady;
    // The element is loaded. False in an open device only while it loads its element again
    // (reclaim), when the engine cannot seek yet.
    bool loaded_ = false;
    bool restarted_ = false;  // the last load or seek has completed
    int loadError_ = 0;
    bool failed_ = false;
    bool atEnd_ = false;
    // Observed: eof-reached as last announced, core-idle, the duration in seconds.
    bool eofSeen_ = false;
    bool coreIdle_ = true;
    std::optional<double> durationS_;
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

}  // namespace mci::mpvdevice
