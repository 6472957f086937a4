/*
 * readWav reads the whole file, walks its RIFF chunks, takes the layout from the "fmt " chunk and
 * decodes the "data" chunk into interleaved doubles at full scale 1.0, so "fmt " has to come
 * before "data". The WavSound methods then measure that vector: rms over the samples, frequency
 * from one channel's zero crossings, and slice cutting whole frames.
 */
#include "WavSound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mcitest {
namespace {

// Little-endian from at, folded from the last byte down: bytes 0x34 0x12 give 0x1234.
uint32_t le(const std::vector<char>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Float only for format 3 at 32 bits; integers are signed and divided by 2^15 or 2^31, so -32768
// gives -1.0.
double sampleAt(const std::vector<char>& b, size_t at, unsigned format, unsigned bits) {
    if (format == 3 && bits == 32) {
        float f;
        std::memcpy(&f, &b[at], 4);
        return f;
    }
    if (bits == 16) return static_cast<int16_t>(le(b, at, 2)) / 32768.0;
    return static_cast<int32_t>(le(b, at, 4)) / 2147483648.0;
}

}  // namespace

double WavSound::rms(int channel) const {
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Channel 1 of stereo takes indexes 1, 3, 5; channel -1 takes them all.
        if (channel >= 0 && i % channels != static_cast<size_t>(channel)) continue;
        sum += samples[i] * samples[i];
        ++count;
    }
    return count ? std::sqrt(sum / count) : 0;
}

double WavSound::frequency(int channel) const {
    int crossings = 0;
    double previous = 0;
    for (size_t f = 0; f < frames(); ++f) {
        const double s = samples[f * channels + channel];
        // Dither around silence is no crossing.
        if (f > 0 && (previous < 0) != (s < 0) && std::fabs(s - previous) > 1e-4) ++crossings;
        previous = s;
    }
    // A sine crosses zero twice a period: 1760 crossings in 2 s give 1760 / 2 / 2 = 440 Hz.
    return seconds() > 0 ? crossings / 2.0 / seconds() : 0;
}

WavSound WavSound::slice(size_t first, size_t count) const {
    WavSound part{channels, rate, {}};
    // Of 100 frames, slice(90, 20) keeps ten and slice(200, 5) none.
    const size_t begin = std::min(first, frames());
    const size_t end = begin + std::min(count, frames() - begin);
    part.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(begin * channels),
                        samples.begin() + static_cast<std::ptrdiff_t>(end * channels));
    return part;
}

std::optional<WavSound> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    // A missing file reads as empty and is refused here.
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return std::nullopt;
    unsigned format = 0, bits = 0;
    WavSound sound;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le(b, at + 4, 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            format = le(b, at + 8, 2);
            sound.channels = le(b, at + 10, 2);
            sound.rate = le(b, at + 12, 4);
            bits = le(b, at + 22, 2);
            if (format == 0xFFFE) format = le(b, at + 32, 2);  // extensible: the sub-format
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            // A data chunk met before a usable "fmt " chunk is refused.
            if (!sound.channels || !sound.rate || (bits != 16 && bits != 32)) return std::nullopt;
            const size_t data = at + 8;
            // A writer that was stopped early leaves the size unset; the rest of the file counts.
            size_t bytes = std::min<size_t>(size, b.size() - data);
            if (size == 0 || size == 0xFFFFFFFF) bytes = b.size() - data;
            // Rounded down to whole frames: 10 bytes of 16-bit stereo give 10 / 2 / 2 * 2 = 4
            // samples.
            const size_t width = bits / 8, count = bytes / width / sound.channels * sound.channels;
            sound.samples.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                sound.samples.push_back(sampleAt(b, data + i * width, format, bits));
            }
            return sound;
        }
        // Odd sizes carry a pad byte: a chunk of size 5 moves on 14 bytes.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace mcitest
