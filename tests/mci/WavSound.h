// The sound a device wrote to the WAV file output, for tests that measure what was heard.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mcitest {

struct WavSound {
    unsigned channels = 0;
    unsigned rate = 0;
    std::vector<double> samples;  // interleaved, full scale 1.0

    size_t frames() const { return channels ? samples.size() / channels : 0; }
    double seconds() const { return rate ? static_cast<double>(frames()) / rate : 0; }
    // Root mean square of one channel, or of all of them with channel -1.
    double rms(int channel = -1) const;
    // The dominant frequency of one channel, from its zero crossings.
    double frequency(int channel) const;
    // Frames [first, first + count), cut to those there are.
    WavSound slice(size_t first, size_t count) const;
};

// Reads a 16-bit, 32-bit or float WAV file (plain or extensible format); nothing when the file
// is missing or not such a file.
std::optional<WavSound> readWav(const std::string& path);

}  // namespace mcitest
