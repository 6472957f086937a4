#include "mci/CdDoor.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mci {

std::string cdDrivePath() {
    const char* drive = std::getenv("VURO_MCI_CDROM");
    if (drive && *drive) return drive;
    // /dev/cdrom is udev's link to the first drive; without it, the first sr device there is.
    struct stat st {};
    if (::stat("/dev/cdrom", &st) == 0) return "/dev/cdrom";
    for (int i = 0; i < 16; ++i) {
        const std::string sr = "/dev/sr" + std::to_string(i);
        if (::stat(sr.c_str(), &st) == 0) return sr;
    }
    return "/dev/cdrom";
}

MCIERROR setCdDoor(bool open, const std::string& drive) {
    // O_NONBLOCK opens a drive that has no disc in it.
    const int fd = ::open(drive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENXIO || errno == ENODEV ? MCIERR_DEVICE_NOT_INSTALLED
                                                                    : MCIERR_HARDWARE;
    const int result = ::ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0);
    const int failure = errno;
    ::close(fd);
    if (result == 0) return 0;
    return failure == ENOTTY || failure == EINVAL ? MCIERR_DEVICE_NOT_INSTALLED : MCIERR_HARDWARE;
}

}  // namespace mci
