// Which track a CD audio element names.
#include <gtest/gtest.h>

#include <string>

#include "mci/cd/CdTrack.h"

using namespace std::string_literals;

namespace {

// A .cda file as a CD's file system shows it: RIFF "CDDA", then the format chunk.
std::string cdaHeader(unsigned track) {
    std::string h = "RIFF\x24\0\0\0CDDAfmt \x18\0\0\0\x01\0"s;
    // The track follows as two little-endian bytes: 300 gives 0x2C, then 0x01.
    h += static_cast<char>(track & 0xFF);
    h += static_cast<char>(track >> 8);
    // Twenty zero bytes complete the header after the track number.
    return h + std::string(20, '\0');
}

// One element name and its header bytes, and the track cdTrackNumber should give, 0 meaning none.
struct Case {
    const char* what;
    std::string name;
    std::string header;
    unsigned track;
};

}  // namespace

TEST(CdTrack, FromTheNameOrTheFilesOwnHeader) {
    const Case cases[] = {
        {"the usual name", "Track01.cda", "", 1},
        {"any letter case", "TRACK12.CDA", "", 12},
        {"one digit", "track7.cda", "", 7},
        {"the name wins over the header", "Track03.cda", cdaHeader(9), 3},
        {"a renamed .cda file", "favourite.cda", cdaHeader(5), 5},
        {"no track 0", "Track00.cda", "", 0},
        {"three digits", "Track100.cda", "", 0},
        {"not digits", "TrackAB.cda", "", 0},
        {"another extension", "Track01.wav", "", 0},
        {"a name with nothing inside", "song.cda", "", 0},
        {"a header of another kind", "song.cda", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"s, 0},
        {"a track number no disc has", "song.cda", cdaHeader(300), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The header is passed as bytes rather than read from disk, so no case needs a file; an
        // empty header leaves only the name to go by.
        EXPECT_EQ(mci::cdTrackNumber(c.name, c.header), c.track);
    }
}
