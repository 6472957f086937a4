/*
 * Checks how a 16-bit wave volume converts to a PulseAudio volume and back, and how a 32-bit wave
 * value, with left in the low half and right in the high half, spreads over the channels of a map
 * and is read back from them. Single values use the per-value conversions. Whole sinks use the
 * map-based ones, whose channel positions decide which half each channel takes on a write and
 * feeds on a read.
 */
#include <gtest/gtest.h>
#include <pulse/channelmap.h>

#include <vector>

#include "platform/volume/VolumeMapping.h"

// All 65536 values are tried. Each must come back unchanged and map strictly above the one before,
// so no two values share a PulseAudio volume.
TEST(VolumeMapping, EveryWaveValueSurvivesTheRoundTrip) {
    pa_volume_t previous = 0;
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
        const pa_volume_t pa = paVolumeFromWave(static_cast<uint16_t>(v));
        ASSERT_EQ(waveVolumeFromPa(pa), v) << "pa " << pa;
        if (v > 0) {
            ASSERT_GT(pa, previous) << v;
        }
        previous = pa;
    }
    EXPECT_EQ(paVolumeFromWave(0), PA_VOLUME_MUTED);
    EXPECT_EQ(paVolumeFromWave(0xFFFF), PA_VOLUME_NORM);
}

// A sink can be set above 100 %, as pactl allows, and such volumes read as full rather than
// exceeding the 16-bit half.
TEST(VolumeMapping, VolumesAboveFullReadAsFull) {
    for (pa_volume_t pa :
         {PA_VOLUME_NORM, PA_VOLUME_NORM + 1, PA_VOLUME_NORM * 3 / 2, PA_VOLUME_MAX})
        EXPECT_EQ(waveVolumeFromPa(pa), 0xFFFF) << pa;
}

namespace {

pa_channel_map mapOf(std::vector<pa_channel_position_t> positions) {
    // Zero-initialised, so the positions past the given count stay zero.
    pa_channel_map map{};
    map.channels = static_cast<uint8_t>(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) map.map[i] = positions[i];
    return map;
}

}  // namespace

// Rear channels follow their side. Centre, LFE and a mono channel take the left half. A map with
// no right-side channel reads its left half back into both halves.
TEST(VolumeMapping, ChannelLayouts) {
    const uint32_t written = 0x1234ABCD;  // right 0x1234, left 0xABCD
    const pa_volume_t left = paVolumeFromWave(0xABCD), right = paVolumeFromWave(0x1234);
    const uint32_t leftTwice = 0xABCDABCD;
    using P = pa_channel_position_t;
    struct Case {
        const char* name;
        std::vector<P> positions;
        std::vector<pa_volume_t> channels;  // what the write gives each channel
        uint32_t readBack;
    } cases[] = {
        {"stereo",
         {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT},
         {left, right},
         written},
        {"stereo, right first",
         {PA_CHANNEL_POSITION_FRONT_RIGHT, PA_CHANNEL_POSITION_FRONT_LEFT},
         {right, left},
         written},
        {"mono", {PA_CHANNEL_POSITION_MONO}, {left}, leftTwice},
        {"5.1",
         {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT,
          PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT,
          PA_CHANNEL_POSITION_FRONT_CENTER, PA_CHANNEL_POSITION_LFE},
         {left, right, left, right, left, left},
         written},
        {"left and centre only",
         {PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_CENTER},
         {left, left},
         leftTwice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pa_channel_map map = mapOf(c.positions);
        const pa_cvolume volume = channelsFromWaveVolume(written, map);
        ASSERT_EQ(volume.channels, c.channels.size());
        for (size_t i = 0; i < c.channels.size(); ++i)
            EXPECT_EQ(volume.values[i], c.channels[i]) << i;
        EXPECT_EQ(waveVolumeFromChannels(volume, map), c.readBack);
    }
}

// The left side holds 0x1000 and 0x2000 and the right side 0x3000 and 0x0100, so the halves are
// 0x2000 and 0x3000. The centre, at full volume, counts for neither half, or one would read
// 0xFFFF.
TEST(VolumeMapping, EachHalfIsTheLoudestChannelOfItsSide) {
    const pa_channel_map map =
        mapOf({PA_CHANNEL_POSITION_FRONT_LEFT, PA_CHANNEL_POSITION_FRONT_RIGHT,
               PA_CHANNEL_POSITION_REAR_LEFT, PA_CHANNEL_POSITION_REAR_RIGHT,
               PA_CHANNEL_POSITION_FRONT_CENTER});
    pa_cvolume volume{};
    volume.channels = 5;
    const pa_volume_t values[] = {paVolumeFromWave(0x1000), paVolumeFromWave(0x3000),
                                  paVolumeFromWave(0x2000), paVolumeFromWave(0x0100),
                                  PA_VOLUME_NORM};
    std::copy(std::begin(values), std::end(values), volume.values);
    EXPECT_EQ(waveVolumeFromChannels(volume, map), 0x30002000u);
}
