// Conversion between a 16-bit wave volume half and a PulseAudio channel volume. Linear over
// 0..PA_VOLUME_NORM, rounded so that every 16-bit value survives a write and a read-back.
#pragma once

#include <pulse/volume.h>

#include <cstdint>

constexpr pa_volume_t paVolumeFromWave(uint16_t v16) {
    return static_cast<pa_volume_t>((uint64_t{v16} * PA_VOLUME_NORM + 0x7FFF) / 0xFFFF);
}

// Volumes above 100% (which the desktop mixer allows) read as full.
constexpr uint16_t waveVolumeFromPa(pa_volume_t pa) {
    if (pa >= PA_VOLUME_NORM) return 0xFFFF;
    return static_cast<uint16_t>((uint64_t{pa} * 0xFFFF + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

struct pa_channel_map;

// The wave value of a sink's channels. Each half is the loudest channel on its side; a sink
// without channels on one side (a mono sink) gives that half from all of its channels.
uint32_t waveVolumeFromChannels(const pa_cvolume& volume, const pa_channel_map& map);

// The channel volumes for a wave value. Channels on the right take the high half; every other
// channel (left, centre, LFE, a mono sink's only channel) takes the low half, the left channel,
// so that a read after the write gives back the halves that the sink can hold.
pa_cvolume channelsFromWaveVolume(uint32_t value, const pa_channel_map& map);
