// What a media file's tags say about its track, read with TagLib: for the desktop's "now
// playing" and the title's tooltip. Knows nothing of playback; the media layer never reads tags.
//
// Threads: any; each call opens and closes the file itself. Blocks for the file I/O (a few
// small reads for a local file).
#pragma once

#include <cstdint>
#include <string>

struct TrackTags {
    std::string title;     // UTF-8; the file's name when the tags give none (empty only for "")
    std::string artist;    // UTF-8, empty when unknown
    std::string album;     // UTF-8, empty when unknown
    int64_t lengthMs = 0;  // 0 when unknown
};

// The tags of the file at path. A missing, unreadable or unknown file, or one without tags,
// gives its file name (without folder) as the title and nothing else; never throws.
// Text in fields that declare no encoding is read as decodeLegacyText() decides.
TrackTags readTrackTags(const std::string& path);

// The last part of a path: after the last '/' or, for a \\host\share\... path, the last '\'.
// Bytes that are not UTF-8 are decoded as decodeLegacyText() decides.
std::string trackFileName(const std::string& path);
