// The door of the first CD drive, through the Linux CD-ROM ioctls. Blocks while the drive moves
// its tray (a second or two at most).
#pragma once

#include <string>

#include "mci/mci.h"

namespace mci {

// The drive, for the door and the CD audio device alike: $VURO_MCI_CDROM when set (a device or,
// for tests, a disc image), else /dev/cdrom, else the first /dev/srN.
std::string cdDrivePath();

// Opens (ejects) or closes the tray. Returns 0, MCIERR_DEVICE_NOT_INSTALLED when there is no
// drive at `drive`, or MCIERR_HARDWARE when the drive refuses.
MCIERROR setCdDoor(bool open, const std::string& drive = cdDrivePath());

}  // namespace mci
