// The Sequencer driver (mciseq.drv): a MIDI file (.mid, .midi, .rmi) synthesised with fluidsynth
// and a General MIDI sound font when it is opened, then played by the libmpv device from memory,
// so that it plays, pauses, seeks, reports and ends exactly like every other device.
#pragma once

#include <memory>

#include "mci/Driver.h"

namespace mci {

// Longest sound the open synthesises (it holds all of it in memory, ~10 MB a minute); a longer
// file is refused with MCIERR_OUT_OF_MEMORY before any sound is made.
constexpr unsigned kMidiMaxMinutes = 60;

std::unique_ptr<Device> makeMidiDevice();

}  // namespace mci
