// Decoding of the skin pictures, which ship as JFIF JPEG files. No Qt here: the player turns the
// pixels into whatever its toolkit shows.
//
// Threads: any thread; calls share no state. Never blocks on anything but the CPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel (red, green, blue), rows top-down, no padding
};

// The largest picture decodeJpeg accepts, in pixels. A damaged header can claim gigapixels; a
// skin is a few thousand.
constexpr int64_t kMaxJpegPixels = int64_t{1} << 24;

// Decodes a complete JPEG file held in memory (greyscale or colour).
// Returns nullopt on any fault: empty or truncated data, a damaged stream (libjpeg's warnings
// about corrupt data count as faults), an unsupported colour space, a picture larger than
// kMaxJpegPixels, or memory exhaustion. Never exits, never prints.
std::optional<RgbImage> decodeJpeg(const uint8_t* data, size_t size);
