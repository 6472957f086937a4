// The libmpv driver: audio and video files of every format ffmpeg knows (mciqtz.drv,
// mciwave.drv, mciavi.drv).
#pragma once

#include <memory>

#include "mci/Driver.h"

namespace mci {

std::unique_ptr<Device> makeMpvDevice();

}  // namespace mci
