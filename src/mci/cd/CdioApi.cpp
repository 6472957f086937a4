/*
 * Loads the listed libcdio functions by name on first use.
 */
#include "mci/cd/CdioApi.h"

#include "mci/LibraryLoader.h"

namespace mci {

const CdioApi* cdioApi() {
    return VURO_LIBRARY_API(CdioApi, "libcdio.so.19", "", VURO_CDIO_FUNCTIONS);
}

}  // namespace mci
