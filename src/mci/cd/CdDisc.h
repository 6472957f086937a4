// The table of contents of the disc in a CD drive, read through libcdio (which also reads disc
// images: a .cue, .toc or .nrg file in the drive's place). Blocks while the drive answers.
#pragma once

#include <string>
#include <vector>

#include "mci/mci.h"

namespace mci {

constexpr unsigned kCdSectorsPerSecond = 75;

struct CdTrackInfo {
    unsigned number = 0;
    long start = 0;  // first sector (LSN)
    long sectors = 0;
    bool audio = false;
};

struct CdDisc {
    std::vector<CdTrackInfo> tracks;  // in disc order
    const CdTrackInfo* track(unsigned number) const;
    // The first sector of the first audio track: where libmpv's cdda:// stream starts.
    long audioStart() const;
};

// Refuses with MCIERR_DEVICE_NOT_INSTALLED when nothing is at `drive`, MCIERR_DEVICE_NOT_READY
// when the drive has no readable disc (none, tray open, not a disc image).
MCIERROR readCdDisc(const std::string& drive, CdDisc& disc);

}  // namespace mci
