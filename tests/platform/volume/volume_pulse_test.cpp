// Against the private server of the fixture, whose default sink is the stereo null sink.
#include <gtest/gtest.h>

#include <string>

#include "PulseCommands.h"
#include "platform/volume/PulseWaveOutVolume.h"
#include "platform/volume/VolumeMapping.h"

namespace {

uint16_t low(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t high(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// What the volume bar writes for a position p: p * 256 in both halves.
constexpr uint32_t barValue(uint32_t p) { return p << 8 | p << 24; }

}  // namespace

TEST(PulseWaveOutVolume, WrittenValueReadsBackExactly) {
    PulseWaveOutVolume volume;
    const uint32_t values[] = {barValue(255), barValue(0), barValue(1), barValue(128),
                               barValue(247), 0x3400C800,  0xFFFF0000,  0x0000FFFF};
    for (uint32_t value : values) {
        SCOPED_TRACE(testing::Message() << std::hex << "0x" << value);
        volume.waveOutSetVolume(value);
        EXPECT_EQ(volume.waveOutGetVolume(), value);
        // A new connection sees it too: it is the server's state, not something remembered.
        EXPECT_EQ(PulseWaveOutVolume().waveOutGetVolume(), value);
        const auto channels = sinkVolume("@DEFAULT_SINK@");
        EXPECT_EQ(channels.size(), 2u);
        EXPECT_EQ(channels.at("front-left"), paVolumeFromWave(low(value)));
        EXPECT_EQ(channels.at("front-right"), paVolumeFromWave(high(value)));
    }
}

TEST(PulseWaveOutVolume, ReadsChangesMadeElsewhere) {
    PulseWaveOutVolume volume;
    volume.waveOutGetVolume();  // the connection is open before the change
    const uint16_t lefts[] = {0x8000, 0x80FF};
    const pa_volume_t rights[] = {0, paVolumeFromWave(0x1234), PA_VOLUME_NORM,
                                  PA_VOLUME_NORM * 3 / 2};
    for (uint16_t left : lefts) {
        for (pa_volume_t right : rights) {
            SCOPED_TRACE(testing::Message() << "left " << left << ", right " << right);
            runCommand("pactl set-sink-volume @DEFAULT_SINK@ " +
                       std::to_string(paVolumeFromWave(left)) + " " + std::to_string(right));
            const uint32_t value =
                readOnceChanged(volume, uint32_t{left} | uint32_t{waveVolumeFromPa(right)} << 16);
            EXPECT_EQ(low(value) >> 8, 128);
            EXPECT_EQ(low(value), left);
            EXPECT_EQ(high(value), waveVolumeFromPa(right));
        }
    }
}
