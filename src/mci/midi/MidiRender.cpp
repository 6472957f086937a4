/*
 * Synthesises a MidiScore with fluidsynth into one 16-bit interleaved buffer held in memory, on a
 * thread of its own, while readers wait for frames as they become ready. start loads the library,
 * checks the sound font, allocates the whole buffer (the notes plus a release tail) and starts
 * run. run sends each message at its frame, writes sound between messages in pieces of at most
 * kChunk frames, fades the tail, and publishes progress under lock_ so that waitFor can return.
 * cancel, also called by the destructor, stops the thread and wakes waiters.
 */
#include "mci/midi/MidiRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "mci/EngineLog.h"
#include "mci/midi/FluidApi.h"

namespace mci {
namespace {

// Small enough that a cancel and the first readers are served at once.
constexpr uint64_t kChunk = 4096;
// fluidsynth's default (0.2) leaves a General MIDI song far quieter than other media.
constexpr double kGain = 0.5;

// fluidsynth's levels count up from FLUID_PANIC as they become less severe: panic and error are
// logged as "error", and everything else as "warn".
void logToEngineLog(int level, const char* message, void*) {
    recordEngineLog(level <= FLUID_ERR ? "error" : "warn", "fluidsynth", message);
}

// Runs once per process; warnings and more severe levels go to the engine log, and info and debug
// get no function.
void routeLogs(const FluidApi& fluid) {
    static std::once_flag once;
    std::call_once(once, [&fluid] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid.fluid_set_log_function(level, level <= FLUID_WARN ? logToEngineLog : nullptr,
                                         nullptr);
        }
    });
}

// A RIFF "sfbk" file. Checked first: fluidsynth's own loaders complain loudly (on standard error
// too) about a file that is no sound font at all.
bool looksLikeSoundFont(const std::string& path) {
    // Zeroed so that a file shorter than 12 bytes fails the read and is refused.
    char header[12] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(header, sizeof header) && std::memcmp(header, "RIFF", 4) == 0 &&
           std::memcmp(header + 8, "sfbk", 4) == 0;
}

// Rounds to the nearest frame, so a message time lands on a single frame.
uint64_t frameAt(double ms) { return static_cast<uint64_t>(std::llround(ms * kMidiRate / 1000)); }

}  // namespace

// Owns the settings and the synth; the synth is deleted before the settings it was made from.
struct MidiRender::Synth {
    const FluidApi& fluid;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    explicit Synth(const FluidApi& api) : fluid(api) {}
    ~Synth() {
        if (synth) fluid.delete_fluid_synth(synth);
        if (settings) fluid.delete_fluid_settings(settings);
    }

    // file is the original input, because system exclusive offsets point into it.
    void send(const MidiMessage& m, const std::string& file) {
        const int ch = m.status & 0x0F;
        switch (m.status & 0xF0) {
            case 0x80:
                fluid.fluid_synth_noteoff(synth, ch, m.data1);
                break;
            case 0x90:
                fluid.fluid_synth_noteon(synth, ch, m.data1, m.data2);
                break;
            case 0xA0:
                fluid.fluid_synth_key_pressure(synth, ch, m.data1, m.data2);
                break;
            case 0xB0:
                fluid.fluid_synth_cc(synth, ch, m.data1, m.data2);
                break;
            case 0xC0:
                fluid.fluid_synth_program_change(synth, ch, m.data1);
                break;
            case 0xD0:
                fluid.fluid_synth_channel_pressure(synth, ch, m.data1);
                break;
            case 0xE0:
                // 14 bits, with data1 as the low 7 and data2 as the high 7: data1 0, data2 0x40
                // gives 8192, the centre.
                fluid.fluid_synth_pitch_bend(synth, ch, m.data1 | m.data2 << 7);
                break;
            case 0xF0:
                // The bytes go without 0xF0 and the closing 0xF7, and with no response buffer.
                fluid.fluid_synth_sysex(synth, file.data() + m.sysex, static_cast<int>(m.sysexSize),
                                        nullptr, nullptr, nullptr, 0);
                break;
        }
    }
};

MCIERROR MidiRender::start(std::string file, MidiScore score, const std::string& soundFont,
                           uint64_t maxFrames, std::shared_ptr<MidiRender>& render) {
    const FluidApi* fluid = fluidApi();
    if (!fluid) return MCIERR_SEQ_NOMIDIPRESENT;
    routeLogs(*fluid);
    // Length of the fade after the notes end, in frames.
    const uint64_t release = uint64_t{kMidiRate} * kMidiReleaseMs / 1000;
    const uint64_t frames = frameAt(score.notesEndMs) + release;
    // Checked before any allocation; the caller's limit is kMidiMaxMinutes of sound.
    if (frames > maxFrames) return MCIERR_OUT_OF_MEMORY;

    // On any early return below, self is released and Synth's destructor frees whatever was
    // created.
    std::shared_ptr<MidiRender> self(new MidiRender);
    self->synth_ = std::make_unique<Synth>(*fluid);
    Synth& s = *self->synth_;
    s.settings = fluid->new_fluid_settings();
    if (!s.settings) return MCIERR_OUT_OF_MEMORY;
    fluid->fluid_settings_setnum(s.settings, "synth.sample-rate", kMidiRate);
    fluid->fluid_settings_setnum(s.settings, "synth.gain", kGain);
    fluid->fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    s.synth = fluid->new_fluid_synth(s.settings);
    if (!s.synth) return MCIERR_OUT_OF_MEMORY;
    // Only a file with the RIFF "sfbk" header reaches fluidsynth's loader.
    if (!looksLikeSoundFont(soundFont) ||
        fluid->fluid_synth_sfload(s.synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        return MCIERR_SEQ_NOMIDIPRESENT;
    }
    // Not zeroed: pages are only touched as the sound is written.
    self->samples_.reset(new (std::nothrow) int16_t[frames * kMidiChannels]);
    if (!self->samples_) return MCIERR_OUT_OF_MEMORY;
    self->frames_ = frames;
    self->file_ = std::move(file);
    self->score_ = std::move(score);
    // The thread gets a raw pointer; the destructor's cancel joins it before the object goes away.
    self->thread_ = std::thread([raw = self.get()] { raw->run(); });
    render = std::move(self);
    return 0;
}

MidiRender::~MidiRender() { cancel(); }

void MidiRender::cancel() {
    // Wakes every waiter so that waitFor returns false, and joins the thread unless called from
    // it; a second call finds nothing to join.
    cancelled_ = true;
    changed_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// Asks past the end are clamped: with frames_ = 1000, a request for 5000 waits only for the whole
// sound.
bool MidiRender::waitFor(uint64_t frames) {
    frames = std::min(frames, frames_);
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return ready_ >= frames || failed_ || cancelled_; });
    return ready_ >= frames && !cancelled_;
}

void MidiRender::publish(uint64_t frames, bool failed) {
    {
        std::lock_guard guard(lock_);
        ready_ = frames;
        failed_ = failed;
    }
    changed_.notify_all();
}

void MidiRender::run() {
    const uint64_t release = uint64_t{kMidiRate} * kMidiReleaseMs / 1000;
    // The fade covers [end, frames_); messages due after end are never sent.
    const uint64_t end = frames_ - release;  // where the notes end and the fade begins
    fluid_synth_t* synth = synth_->synth;
    auto next = score_.messages.begin();
    uint64_t done = 0, published = 0;
    while (done < frames_) {
        // Checked once per piece written, which kChunk keeps small.
        if (cancelled_) return;
        // Every message due by now, then sound up to the next one (or a chunk, at most).
        while (next != score_.messages.end() && frameAt(next->ms) <= done && done < end) {
            synth_->send(*next++, file_);
        }
        // Stops at the next message's frame so that it takes effect exactly there: with done 1000,
        // the next message at 1200 and kChunk 4096, until is 1200. The max keeps every step at
        // least one frame long.
        uint64_t until = std::min(done + kChunk, frames_);
        if (next != score_.messages.end() && done < end) {
            until = std::min(until, std::max(frameAt(next->ms), done + 1));
        }
        int16_t* out = samples_.get() + done * kMidiChannels;
        const int count = static_cast<int>(until - done);
        // Left samples go at offset 0 and right at offset 1, each with a step of 2, which
        // interleaves the stereo pair into out.
        if (synth_->fluid.fluid_synth_write_s16(synth, count, out, 0, 2, out, 1, 2) != FLUID_OK) {
            publish(done, true);
            return;
        }
        // The gain falls linearly: with a release of 4 frames, frames end to end + 3 get 4/5, 3/5,
        // 2/5 and 1/5.
        for (uint64_t f = std::max(done, end); f < until; ++f) {
            const double gain = static_cast<double>(frames_ - f) / static_cast<double>(release + 1);
            for (int c = 0; c < kMidiChannels; ++c) {
                int16_t& sample = out[(f - done) * kMidiChannels + c];
                sample = static_cast<int16_t>(sample * gain);
            }
        }
        done = until;
        // Readers are woken once per chunk, not for every message.
        if (done - published >= kChunk || done == frames_) {
            publish(done, false);
            published = done;
        }
    }
}

}  // namespace mci
