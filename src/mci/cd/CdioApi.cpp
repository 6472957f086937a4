#include "mci/cd/CdioApi.h"

#include "mci/LibraryLoader.h"

namespace mci {

const CdioApi* cdioApi() {
    return loadLibraryApi<CdioApi>("libcdio.so.19", [](void* library, CdioApi& api) {
        bool complete = true;
#define VURO_RESOLVE(name) complete = resolveSymbol(library, #name, api.name) && complete;
        VURO_CDIO_FUNCTIONS(VURO_RESOLVE)
#undef VURO_RESOLVE
        return complete;
    });
}

}  // namespace mci
