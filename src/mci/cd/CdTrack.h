// Which track of the disc a CD audio element names. Pure code; any thread.
#pragma once

#include <string_view>

namespace mci {

// The track a "TrackNN.cda" file name names (any letter case; one or two digits, 1 to 99), or
// the track number inside a .cda file's own RIFF "CDDA" header (`header`: its first bytes, may
// be empty). 0 when neither names a track.
unsigned cdTrackNumber(std::string_view fileName, std::string_view header);

}  // namespace mci
