// libcdio, loaded when a CD element is first opened rather than linked, so that only the CD
// driver depends on it. (A libmpv built with CD input maps it at start all the same.)
#pragma once

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include "mci/LibraryLoader.h"

namespace mci {

// clang-format off
#define VURO_CDIO_FUNCTIONS(X)                                                             \
    X(cdio_log_set_handler) X(cdio_open) X(cdio_destroy) X(cdio_get_first_track_num)      \
    X(cdio_get_num_tracks) X(cdio_get_track_lsn) X(cdio_get_track_format)
// clang-format on

struct CdioApi {
    VURO_CDIO_FUNCTIONS(VURO_API_POINTER)
};

// The library's functions, loaded on the first call; null when it cannot be loaded. Any thread.
const CdioApi* cdioApi();

}  // namespace mci
