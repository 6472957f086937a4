// The wave output volume on the default sink of the PulseAudio protocol (served by PulseAudio
// and by PipeWire alike): the volume the desktop's own mixer shows and changes. The muting
// switch is a separate thing and is neither read nor changed.
//
// One connection is kept open and reused, subscribed to the server's announcements of sink
// changes: a read is answered from the sink last seen unless a change was announced since, so the
// volume bar's poll costs no round trip to the server. A lost connection is made again on a later
// call, but not sooner than a back-off delay after a failed attempt, so that a missing or stalled
// server costs the polling caller next to nothing. Every call returns within Timing::callBound.
//
// Threads: one object is used by one thread (the GUI thread); it starts no thread of its own.
#pragma once

#include <chrono>
#include <memory>

#include "platform/volume/WaveOutVolume.h"

class PulseWaveOutVolume : public WaveOutVolume {
  public:
    struct Timing {
        // The most a call may wait for the server.
        std::chrono::milliseconds callBound{250};
        // After a failed connection, the wait before the next attempt, doubled on each further
        // failure up to lastRetry.
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds lastRetry{8000};
    };

    PulseWaveOutVolume();
    explicit PulseWaveOutVolume(Timing timing);
    ~PulseWaveOutVolume() override;
    PulseWaveOutVolume(const PulseWaveOutVolume&) = delete;
    PulseWaveOutVolume& operator=(const PulseWaveOutVolume&) = delete;

    uint32_t waveOutGetVolume() override;
    void waveOutSetVolume(uint32_t value) override;

  private:
    class Connection;
    std::unique_ptr<Connection> connection_;
};
