/*
 * Reads a CD drive's table of contents into a CdDisc through libcdio. A block device is first
 * asked, through the CD-ROM ioctl, whether it holds a disc; a regular file is handed to libcdio as
 * a disc image. Each track's length is the distance to the next track's start.
 */
#include "mci/cd/CdDisc.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "mci/EngineLog.h"
#include "mci/cd/CdioApi.h"

namespace mci {
namespace {

// Warnings and worse are logged as "warn"; everything below is logged as "debug".
void logToEngineLog(cdio_log_level_t level, const char* message) {
    // A drive without a disc is an answer of the open, not an engine failure.
    recordEngineLog(level >= CDIO_LOG_WARN ? "warn" : "debug", "cdio", message);
}

// A drive that says it has no disc is not asked for its table of contents: some wait for a
// disc that is not there.
bool driveHasDisc(const std::string& drive) {
    // O_NONBLOCK lets the device open even with no disc or an open tray.
    const int fd = ::open(drive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    // Only a definite answer of no disc refuses. A drive that cannot tell (CDS_NO_INFO, or the
    // ioctl failing) is still read.
    return status == CDS_DISC_OK || status == CDS_NO_INFO || status < 0;
}

}  // namespace

const CdTrackInfo* CdDisc::track(unsigned number) const {
    for (const CdTrackInfo& t : tracks) {
        if (t.number == number) return &t;
    }
    return nullptr;
}

long CdDisc::audioStart() const {
    for (const CdTrackInfo& t : tracks) {
        if (t.audio) return t.start;
    }
    // 0 when the disc has no audio track.
    return 0;
}

MCIERROR readCdDisc(const std::string& drive, CdDisc& disc) {
    // Cleared first, so any refusal leaves an empty disc.
    disc = {};
    struct stat st {};
    if (drive.empty() || ::stat(drive.c_str(), &st) != 0) return MCIERR_DEVICE_NOT_INSTALLED;
    if (S_ISBLK(st.st_mode) && !driveHasDisc(drive)) return MCIERR_DEVICE_NOT_READY;
    if (!S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode)) return MCIERR_DEVICE_NOT_INSTALLED;

    const CdioApi* cdio = cdioApi();
    if (!cdio) return MCIERR_DEVICE_NOT_INSTALLED;
    static std::once_flag once;
    // The log handler is installed once per process, on the first disc read.
    std::call_once(once, [cdio] { cdio->cdio_log_set_handler(logToEngineLog); });
    CdIo_t* cd = cdio->cdio_open(drive.c_str(), DRIVER_UNKNOWN);
    if (!cd) return MCIERR_DEVICE_NOT_READY;
    const track_t first = cdio->cdio_get_first_track_num(cd);
    const track_t count = cdio->cdio_get_num_tracks(cd);
    if (first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK) {
        for (track_t i = first; i < first + count; ++i) {
            const lsn_t start = cdio->cdio_get_track_lsn(cd, i);
            const lsn_t next = cdio->cdio_get_track_lsn(cd, static_cast<track_t>(i + 1));
            // The next track's start bounds each track. A missing or out-of-order start ends the
            // list at that track, keeping the tracks read before it.
            if (start == CDIO_INVALID_LSN || next == CDIO_INVALID_LSN || next <= start) break;
            disc.tracks.push_back(
                {i, start, next - start, cdio->cdio_get_track_format(cd, i) == TRACK_FORMAT_AUDIO});
        }
    }
    cdio->cdio_destroy(cd);
    // A disc with no readable track counts as not ready.
    return disc.tracks.empty() ? MCIERR_DEVICE_NOT_READY : 0;
}

}  // namespace mci
