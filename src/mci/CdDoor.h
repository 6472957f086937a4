// The door of the first CD drive, through the Linux CD-ROM ioctls. Blocks while the drive moves
// its tray (a second or two at most).
#pragma once

#include <string>

#include "mci/mci.h"

namespace mci {

// The drive: $VURO_MCI_CDROM when set (for tests), else /dev/cdrom.
std::string cdDrivePath();

// Opens (ejects) or closes the tray. Returns 0, MCIERR_DEVICE_NOT_INSTALLED when there is no
// drive at `drive`, or MCIERR_HARDWARE when the drive refuses.
MCIERROR setCdDoor(bool open, const std::string& drive = cdDrivePath());

}  // namespace mci
