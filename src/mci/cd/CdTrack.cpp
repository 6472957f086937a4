/*
 * Finds the track a CD audio element names, by its file name first and then by its .cda header.
 */
#include "mci/cd/CdTrack.h"

#include "platform/base/Text.h"

namespace mci {
namespace {

unsigned fromName(std::string_view name) {
    constexpr std::string_view kPrefix = "track", kSuffix = ".cda";
    // At least one character must lie between prefix and suffix: "track.cda" gives 0.
    if (name.size() <= kPrefix.size() + kSuffix.size()) return 0;
    if (!sameTextIgnoringCase(name.substr(0, kPrefix.size()), kPrefix)) return 0;
    if (!sameTextIgnoringCase(name.substr(name.size() - kSuffix.size()), kSuffix)) return 0;
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // One or two digits only: "Track07.cda" gives 7, and "Track00.cda" gives 0, which means no
    // track.
    if (digits.size() > 2) return 0;
    unsigned track = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        track = track * 10 + static_cast<unsigned>(c - '0');
    }
    return track;
}

// "RIFF" size "CDDA" "fmt " 24, then a 16-bit version and the 16-bit track number.
unsigned fromHeader(std::string_view h) {
    if (h.size() < 24 || h.substr(0, 4) != "RIFF" || h.substr(8, 8) != "CDDAfmt ") return 0;
    // Little-endian 16-bit number at bytes 22 and 23: bytes 0x05 0x00 give track 5.
    const unsigned track = static_cast<unsigned char>(h[22]) | static_cast<unsigned char>(h[23])
                                                                   << 8;
    return track <= 99 ? track : 0;
}

}  // namespace

unsigned cdTrackNumber(std::string_view fileName, std::string_view header) {
    if (unsigned track = fromName(fileName)) return track;
    return fromHeader(header);
}

}  // namespace mci
