// libcdio, loaded when a CD element is first opened rather than at start, so that a start that
// plays a file pays neither its loading nor its memory.
#pragma once

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace mci {

// clang-format off
#define VURO_CDIO_FUNCTIONS(X)                                                             \
    X(cdio_log_set_handler) X(cdio_open) X(cdio_destroy) X(cdio_get_first_track_num)      \
    X(cdio_get_num_tracks) X(cdio_get_track_lsn) X(cdio_get_track_format)
// clang-format on

struct CdioApi {
#define VURO_CDIO_POINTER(name) decltype(&::name) name = nullptr;
    VURO_CDIO_FUNCTIONS(VURO_CDIO_POINTER)
#undef VURO_CDIO_POINTER
};

// The library's functions, loaded on the first call; null when it cannot be loaded. Any thread.
const CdioApi* cdioApi();

}  // namespace mci
