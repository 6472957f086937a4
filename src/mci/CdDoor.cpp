#include "mci/CdDoor.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mci {

std::string cdDrivePath() {
    const char* drive = std::getenv("VURO_MCI_CDROM");
    return drive && *drive ? drive : "/dev/cdrom";
}

MCIERROR setCdDoor(bool open, const std::string& drive) {
    // O_NONBLOCK opens a drive that has no disc in it.
    const int fd = ::open(drive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT || errno == ENXIO || errno == ENODEV
                           ? MCIERR_DEVICE_NOT_INSTALLED
                           : MCIERR_HARDWARE;
    const int result = ::ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0);
    const int failure = errno;
    ::close(fd);
    if (result == 0) return 0;
    return failure == ENOTTY || failure == EINVAL ? MCIERR_DEVICE_NOT_INSTALLED : MCIERR_HARDWARE;
}

}  // namespace mci
