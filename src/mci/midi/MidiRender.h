// MIDI synthesised to PCM in memory by fluidsynth, offline, on a thread of its own: the sound is
// there from the start well before it is played (tens to hundreds of times faster than real
// time), and the open does not wait for the whole file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mci/mci.h"
#include "mci/midi/MidiFile.h"

namespace mci {

constexpr int kMidiRate = 44100;
constexpr int kMidiChannels = 2;
// How long the sound goes on after the last note ends, fading to silence: enough to avoid a
// click, short enough that the length is the notes' length.
constexpr int kMidiReleaseMs = 30;

// The sound of one MIDI file: 16-bit interleaved stereo at kMidiRate, from its start until
// kMidiReleaseMs after its notes end. Readers on any thread wait for the part they need.
class MidiRender {
  public:
    // Loads the sound font and starts synthesising `file` (the input that `score` was read
    // from). Refuses with MCIERR_SEQ_NOMIDIPRESENT a sound font fluidsynth cannot load, with
    // MCIERR_OUT_OF_MEMORY sound longer than `maxFrames` frames. Blocks while the font loads.
    static MCIERROR start(std::string file, MidiScore score, const std::string& soundFont,
                          uint64_t maxFrames, std::shared_ptr<MidiRender>& render);
    // Stops synthesising and wakes every reader.
    ~MidiRender();

    uint64_t frames() const { return frames_; }
    const int16_t* samples() const { return samples_.get(); }
    // Waits until the first `frames` frames are there; false when they never will be (cancelled
    // or failed).
    bool waitFor(uint64_t frames);
    // Stops synthesising; later and waiting readers get false. Returns when the thread is gone.
    void cancel();

    struct Synth;  // the fluidsynth objects

  private:
    MidiRender() = default;
    void run();
    void publish(uint64_t frames, bool failed);

    std::string file_;
    MidiScore score_;
    std::unique_ptr<Synth> synth_;
    uint64_t frames_ = 0;
    std::unique_ptr<int16_t[]> samples_;

    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t ready_ = 0;  // frames synthesised so far
    bool failed_ = false;
    std::atomic<bool> cancelled_{false};
    std::thread thread_;
};

}  // namespace mci
