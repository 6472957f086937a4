// The volume of the first wave output device as one 32-bit value: the low 16 bits are the left
// channel, the high 16 bits the right channel, each 0x0000 (silent) to 0xFFFF (full).
//
// Threads: called from the GUI thread only. Neither call blocks for more than a short bound
// (a fraction of a second), even when no sound server answers.
#pragma once

#include <cstdint>

class WaveOutVolume {
  public:
    virtual ~WaveOutVolume() = default;
    // The current volume; 0 when it cannot be read.
    virtual uint32_t waveOutGetVolume() = 0;
    // Sets the volume; when it cannot be set, nothing changes and nothing is reported.
    virtual void waveOutSetVolume(uint32_t value) = 0;
};
