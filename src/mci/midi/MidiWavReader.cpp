/*
 * Serves a MidiRender's sound as a WAV file. The constructor builds a 44-byte PCM header once, and
 * the render's samples follow it, copied straight from the render's buffer. The header and size
 * come from the render's final frame count, so the whole length is known before synthesis ends.
 * read first waits on the render for every frame its byte range touches, then copies up to two
 * pieces, header and samples; seek only moves the offset.
 */
#include "mci/midi/MidiWavReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace mci {
namespace {

constexpr uint64_t kHeaderSize = 44;
// Four bytes per stereo 16-bit frame, which is also the block align; the byte rate is then 44100 *
// 4 = 176400.
constexpr uint64_t kFrameBytes = kMidiChannels * sizeof(int16_t);
// WAV samples are little-endian: the samples are served as they are in memory.
static_assert(std::endian::native == std::endian::little);

void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// Low half first, as every WAV header field is little-endian.
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

class WavReader final : public ElementReader {
  public:
    explicit WavReader(std::shared_ptr<MidiRender> render) : render_(std::move(render)) {
        const auto dataSize = static_cast<uint32_t>(render_->frames() * kFrameBytes);
        unsigned char* h = header_.data();
        std::memcpy(h, "RIFF", 4);
        // The RIFF size counts everything after its own 8 bytes: the 36 header bytes left, plus
        // the data.
        put32(h + 4, 36 + dataSize);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, 1);  // PCM
        put16(h + 22, kMidiChannels);
        put32(h + 24, kMidiRate);
        put32(h + 28, kMidiRate * kFrameBytes);
        put16(h + 32, kFrameBytes);
        put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(h + 40, dataSize);
    }

    int64_t read(char* buffer, uint64_t size) override {
        const uint64_t total = totalSize();
        if (offset_ >= total) return 0;
        const uint64_t n = std::min(size, total - offset_);
        const uint64_t end = offset_ + n;
        // Rounds up to whole frames. A read ending at byte 50 covers 6 sample bytes, so (6 + 3) /
        // 4 = 2 frames must be ready, though only part of the second is used.
        if (end > kHeaderSize &&
            !render_->waitFor((end - kHeaderSize + kFrameBytes - 1) / kFrameBytes)) {
            return -1;
        }
        for (uint64_t at = offset_; at < end;) {
            const bool inHeader = at < kHeaderSize;
            const uint64_t piece = inHeader ? std::min(end, kHeaderSize) - at : end - at;
            const unsigned char* from =
                inHeader ? header_.data() + at
                         : reinterpret_cast<const unsigned char*>(render_->samples()) +
                               (at - kHeaderSize);
            std::memcpy(buffer + (at - offset_), from, piece);
            at += piece;
        }
        offset_ = end;
        return static_cast<int64_t>(n);
    }
    int64_t seek(int64_t offset) override {
        if (offset < 0 || static_cast<uint64_t>(offset) > totalSize()) return -1;
        offset_ = static_cast<uint64_t>(offset);
        return offset;
    }
    int64_t size() override { return static_cast<int64_t>(totalSize()); }

  private:
    uint64_t totalSize() const { return kHeaderSize + render_->frames() * kFrameBytes; }

    std::shared_ptr<MidiRender> render_;
    std::array<unsigned char, kHeaderSize> header_{};
    uint64_t offset_ = 0;
};

}  // namespace

std::unique_ptr<ElementReader> makeWavReader(std::shared_ptr<MidiRender> render) {
    return std::make_unique<WavReader>(std::move(render));
}

}  // namespace mci
