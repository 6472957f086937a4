/*
 * Resolves the fluidsynth functions listed in VURO_FLUID_FUNCTIONS from libfluidsynth.so.3.
 */
#include "mci/midi/FluidApi.h"

#include "mci/LibraryLoader.h"

namespace mci {

const FluidApi* fluidApi() {
    return VURO_LIBRARY_API(FluidApi, "libfluidsynth.so.3", "", VURO_FLUID_FUNCTIONS);
}

}  // namespace mci
