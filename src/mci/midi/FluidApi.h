// fluidsynth, loaded on the first MIDI element rather than at start: the library and what it
// brings (sound file, audio server and glib libraries) cost every start of the player loading
// time and memory for a feature most plays never use.
#pragma once

#include <fluidsynth.h>

#include "mci/LibraryLoader.h"

namespace mci {

// clang-format off
#define VURO_FLUID_FUNCTIONS(X)                                                                    \
    X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings)                       \
    X(fluid_settings_setnum) X(fluid_settings_setint) X(new_fluid_synth) X(delete_fluid_synth)     \
    X(fluid_synth_sfload) X(fluid_synth_noteoff) X(fluid_synth_noteon) X(fluid_synth_key_pressure) \
    X(fluid_synth_cc) X(fluid_synth_program_change) X(fluid_synth_channel_pressure)                \
    X(fluid_synth_pitch_bend) X(fluid_synth_sysex) X(fluid_synth_write_s16)
// clang-format on

struct FluidApi {
    VURO_FLUID_FUNCTIONS(VURO_API_POINTER)
};

// The library's functions, loaded on the first call; null when it cannot be loaded. Any thread.
const FluidApi* fluidApi();

}  // namespace mci
