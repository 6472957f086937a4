/*
 * Converts between a sink's per-channel volumes and the two-halves wave value by sorting each
 * channel position into left, right or neither. Reading takes the loudest channel on each side and
 * falls back to the loudest of all channels when a side has none. Writing gives right channels the
 * high half and every other channel the low half.
 */
#include "platform/volume/VolumeMapping.h"

#include <pulse/channelmap.h>

#include <algorithm>

namespace {

enum class Side { left, right, neither };

// Centre, LFE, rear centre, top centre, mono and auxiliary positions all fall to neither.
Side sideOf(pa_channel_position_t position) {
    switch (position) {
        case PA_CHANNEL_POSITION_FRONT_LEFT:
        case PA_CHANNEL_POSITION_REAR_LEFT:
        case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        case PA_CHANNEL_POSITION_SIDE_LEFT:
        case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
            return Side::left;
        case PA_CHANNEL_POSITION_FRONT_RIGHT:
        case PA_CHANNEL_POSITION_REAR_RIGHT:
        case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        case PA_CHANNEL_POSITION_SIDE_RIGHT:
        case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
            return Side::right;
        default:
            return Side::neither;
    }
}

}  // namespace

uint32_t waveVolumeFromChannels(const pa_cvolume& volume, const pa_channel_map& map) {
    pa_volume_t left = 0, right = 0, all = 0;
    bool hasLeft = false, hasRight = false;
    // The shorter of the two counts bounds the loop, so a volume and a map of different sizes are
    // never indexed past either one.
    const unsigned channels = std::min(volume.channels, map.channels);
    for (unsigned i = 0; i < channels; ++i) {
        const pa_volume_t v = volume.values[i];
        all = std::max(all, v);
        switch (sideOf(map.map[i])) {
            case Side::left:
                left = std::max(left, v);
                hasLeft = true;
                break;
            case Side::right:
                right = std::max(right, v);
                hasRight = true;
                break;
            case Side::neither:
                break;
        }
    }
    // A mono sink's only channel is neither, so both halves come from it: one channel at
    // PA_VOLUME_NORM reads as 0xFFFF | 0xFFFF << 16.
    if (!hasLeft) left = all;
    if (!hasRight) right = all;
    return uint32_t{waveVolumeFromPa(left)} | uint32_t{waveVolumeFromPa(right)} << 16;
}

pa_cvolume channelsFromWaveVolume(uint32_t value, const pa_channel_map& map) {
    const pa_volume_t left = paVolumeFromWave(static_cast<uint16_t>(value & 0xFFFF));
    const pa_volume_t right = paVolumeFromWave(static_cast<uint16_t>(value >> 16));
    pa_cvolume volume{};
    // The count follows the map, so the result fits the sink the map describes.
    volume.channels = map.channels;
    for (unsigned i = 0; i < map.channels; ++i)
        volume.values[i] = sideOf(map.map[i]) == Side::right ? right : left;
    return volume;
}
