#include "mci/cd/CdioApi.h"

#include <dlfcn.h>

namespace mci {

const CdioApi* cdioApi() {
    static const CdioApi* api = []() -> const CdioApi* {
        void* library = dlopen("libcdio.so.19", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static CdioApi loaded;
        bool complete = true;
#define VURO_CDIO_LOAD(name)                                                      \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(library, #name)); \
    complete = complete && loaded.name;
        VURO_CDIO_FUNCTIONS(VURO_CDIO_LOAD)
#undef VURO_CDIO_LOAD
        return complete ? &loaded : nullptr;
    }();
    return api;
}

}  // namespace mci
