#include "platform/volume/PulseWaveOutVolume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <optional>

#include "platform/volume/VolumeMapping.h"

namespace {

using Clock = std::chrono::steady_clock;

// The server resolves this name itself, so following a change of the default sink costs no
// extra round trip.
constexpr const char* defaultSinkName = "@DEFAULT_SINK@";

struct Sink {
    uint32_t index = PA_INVALID_INDEX;
    pa_cvolume volume{};
    pa_channel_map map{};
};

struct SinkQuery {
    bool done = false;
    std::optional<Sink> sink;
};

void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<SinkQuery*>(userdata);
    if (eol != 0 || !info) {
        query->done = true;
        return;
    }
    query->sink = Sink{info->index, info->volume, info->channel_map};
}

void onSuccess(pa_context*, int, void* userdata) { *static_cast<bool*>(userdata) = true; }

}  // namespace

// A non-threaded main loop run only inside the calls: the connection makes progress exactly
// while a caller waits for it, and every wait has a deadline.
//
// The server tells the connection when a sink or the default sink changes, so a read is answered
// from the sink last seen, after taking in what the server sent meanwhile (one poll that does not
// wait), and asks the server only after a change, a write or a new connection.
class PulseWaveOutVolume::Connection {
  public:
    explicit Connection(Timing timing) : timing_(timing), retryDelay_(timing.firstRetry) {}

    ~Connection() {
        drop();
        if (loop_) pa_mainloop_free(loop_);
    }

    std::optional<Sink> defaultSink(Clock::time_point deadline) {
        pa_context* context = ready(deadline);
        if (!context) return std::nullopt;
        if (known_) return known_;
        stale_ = false;
        SinkQuery query;
        pa_operation* op =
            pa_context_get_sink_info_by_name(context, defaultSinkName, onSinkInfo, &query);
        if (!finish(op, deadline, [&] { return query.done; })) return std::nullopt;
        // A change announced while the answer was on its way makes the answer old news.
        if (subscribed_ && !stale_) known_ = query.sink;
        return query.sink;
    }

    void setVolume(const Sink& sink, const pa_cvolume& volume, Clock::time_point deadline) {
        pa_context* context = ready(deadline);
        if (!context) return;
        bool done = false;
        forget();  // the server may round what it is given: read it back next time
        pa_operation* op =
            pa_context_set_sink_volume_by_index(context, sink.index, &volume, onSuccess, &done);
        finish(op, deadline, [&] { return done; });
    }

    Clock::time_point deadline() const { return Clock::now() + timing_.callBound; }

  private:
    // The connected context, or null when there is none and none could be made in time.
    pa_context* ready(Clock::time_point deadline) {
        if (!loop_ && !(loop_ = pa_mainloop_new())) return nullptr;
        if (context_) {
            // Take in what arrived since the last call, such as the server closing on us.
            runUntil(Clock::now(), [] { return false; });
            if (pa_context_get_state(context_) == PA_CONTEXT_READY) return context_;
            fail();
        }
        if (Clock::now() < retryAt_) return nullptr;

        // No autospawn: starting a sound server is the desktop's business, and it would block.
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "VURO");
        if (!context_ ||
            pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            fail();
            return nullptr;
        }
        runUntil(deadline, [&] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            fail();
            return nullptr;
        }
        retryDelay_ = timing_.firstRetry;
        subscribe();
        return context_;
    }

    // The server handles a connection's requests in order: every change it makes after the
    // next query is announced, so no change falls between a query and the subscription.
    // Without the subscription each read asks the server, as a bare poll would.
    void subscribe() {
        pa_context_set_subscribe_callback(context_, onChange, this);
        pa_operation* op =
            pa_context_subscribe(context_,
                                 static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                     PA_SUBSCRIPTION_MASK_SERVER),
                                 onSubscribed, this);
        if (op) pa_operation_unref(op);
    }

    static void onSubscribed(pa_context*, int success, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        self->subscribed_ = success != 0;
        if (!self->subscribed_) self->forget();
    }

    // A change of the default sink comes as a change of the server; the sink's own volume as a
    // change of the sink. Other sinks coming and going do not concern the default one.
    static void onChange(pa_context*, pa_subscription_event_type_t type, uint32_t index,
                         void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK && self->known_ && self->known_->index != index)
            return;
        self->forget();
    }

    // Also marks an answer still on its way as old.
    void forget() {
        known_.reset();
        stale_ = true;
    }

    // Waits for an operation's reply. A server that does not answer in time, or a connection
    // lost meanwhile, is dropped, so that the next calls do not wait on it again.
    template <class Done>
    bool finish(pa_operation* op, Clock::time_point deadline, Done done) {
        if (!op) {
            if (pa_context_get_state(context_) != PA_CONTEXT_READY) fail();
            return false;
        }
        const bool answered = runUntil(
            deadline, [&] { return done() || pa_context_get_state(context_) != PA_CONTEXT_READY; });
        if (!answered || !done()) pa_operation_cancel(op);
        pa_operation_unref(op);
        if (!answered || pa_context_get_state(context_) != PA_CONTEXT_READY) {
            fail();
            return false;
        }
        return done();
    }

    // Runs the loop until done() holds or the deadline passes; a deadline in the past still
    // handles the events that are already pending.
    template <class Done>
    bool runUntil(Clock::time_point deadline, Done done) {
        for (;;) {
            if (done()) return true;
            const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
            const int timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
            if (pa_mainloop_prepare(loop_, timeout) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return done();
            if (timeout == 0) return done();
        }
    }

    void fail() {
        drop();
        retryAt_ = Clock::now() + retryDelay_;
        retryDelay_ = std::min(retryDelay_ * 2, timing_.lastRetry);
    }

    void drop() {
        known_.reset();
        subscribed_ = false;
        if (!context_) return;
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    Timing timing_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    Clock::time_point retryAt_{};
    std::chrono::milliseconds retryDelay_;
    std::optional<Sink> known_;  // the default sink as last told, while subscribed
    bool stale_ = false;
    bool subscribed_ = false;
};

PulseWaveOutVolume::PulseWaveOutVolume() : PulseWaveOutVolume(Timing{}) {}

PulseWaveOutVolume::PulseWaveOutVolume(Timing timing)
    : connection_(std::make_unique<Connection>(timing)) {}

PulseWaveOutVolume::~PulseWaveOutVolume() = default;

uint32_t PulseWaveOutVolume::waveOutGetVolume() {
    const auto sink = connection_->defaultSink(connection_->deadline());
    return sink ? waveVolumeFromChannels(sink->volume, sink->map) : 0;
}

void PulseWaveOutVolume::waveOutSetVolume(uint32_t value) {
    const auto deadline = connection_->deadline();
    // The sink's own channel map decides which channels are left and right; setting by index
    // keeps both steps on the same sink even if the default changes in between.
    const auto sink = connection_->defaultSink(deadline);
    if (!sink) return;
    connection_->setVolume(*sink, channelsFromWaveVolume(value, sink->map), deadline);
}
