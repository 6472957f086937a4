// The CD audio driver (mcicda.drv): an element named "TrackNN.cda" (any folder) plays track NN of
// the disc in the first CD drive; the device opened by its type alone plays the disc's audio
// tracks from the first. libmpv reads the disc (cdda://), the door moves through the CD-ROM
// ioctls; both on the drive that cdDrivePath() names.
#pragma once

#include <memory>

#include "mci/Driver.h"

namespace mci {

std::unique_ptr<Device> makeCdDevice();

}  // namespace mci
