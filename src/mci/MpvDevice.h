// The libmpv driver: audio and video files of every format ffmpeg knows (mciqtz.drv,
// mciwave.drv, mciavi.drv).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mci/Driver.h"

namespace mci {

std::unique_ptr<Device> makeMpvDevice();

// What a libmpv device plays instead of the element's bytes: a URI of libmpv's own that a driver
// built from checked parts only (never from a name from elsewhere), and the libmpv options set
// before it loads. For the CD audio driver (cdda://).
struct EngineMedia {
    std::string uri;
    std::vector<std::pair<std::string, std::string>> options;
};
std::unique_ptr<Device> makeMpvDevice(EngineMedia media);

}  // namespace mci
