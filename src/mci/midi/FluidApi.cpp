#include "mci/midi/FluidApi.h"

#include <dlfcn.h>

namespace mci {

const FluidApi* fluidApi() {
    static const FluidApi* api = []() -> const FluidApi* {
        void* library = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static FluidApi loaded;
        bool complete = true;
#define VURO_FLUID_LOAD(name)                                                     \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, #name)); \
    complete = complete && loaded.name;
        VURO_FLUID_FUNCTIONS(VURO_FLUID_LOAD)
#undef VURO_FLUID_LOAD
        return complete ? &loaded : nullptr;
    }();
    return api;
}

}  // namespace mci
