#include "mci/midi/FluidApi.h"

#include "mci/LibraryLoader.h"

namespace mci {

const FluidApi* fluidApi() {
    return loadLibraryApi<FluidApi>("libfluidsynth.so.3", [](void* library, FluidApi& api) {
        bool complete = true;
#define VURO_RESOLVE(name) complete = resolveSymbol(library, #name, api.name) && complete;
        VURO_FLUID_FUNCTIONS(VURO_RESOLVE)
#undef VURO_RESOLVE
        return complete;
    });
}

}  // namespace mci
