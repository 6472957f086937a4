// What a media file's tags say about its track, read with TagLib: for the desktop's "now
// playing" and the title's tooltip. Knows nothing of playback; the media layer never reads tags.
//
// Threads: any; each call opens and closes the file itself. Blocks for the file I/O, which is
// bounded (kTagReadBudget): run it off the GUI thread (see TagReader).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/tags/CoverFile.h"

// At most this many bytes of a file are read for its tags: a file that is no media file (a
// gigabyte of zeros named .mp3) would otherwise be searched to its end for a first frame.
inline constexpr long kTagReadBudget = 16L << 20;

struct TrackTags {
    std::string title;     // UTF-8; the file's name when the tags give none (empty only for "")
    std::string artist;    // UTF-8, empty when unknown
    std::string album;     // UTF-8, empty when unknown
    int64_t lengthMs = 0;  // 0 when unknown
    std::string albumArtist{};  // UTF-8, empty when unknown
    int trackNumber = 0;        // 0 when unknown
    // The embedded cover written out as a file (front cover first), or null. The file is removed
    // when the last copy of these tags goes.
    std::shared_ptr<const CoverFile> cover{};
};

// The tags of the file at path. A missing, unreadable or unknown file, or one without tags,
// gives its file name (without folder) as the title and nothing else; never throws.
// Text in fields that declare no encoding (ID3v1, ID3v2 Latin-1 frames, RIFF INFO) is read as
// decodeLegacyText() decides. An embedded cover is written into coverFolder (none when empty).
TrackTags readTrackTags(const std::string& path, const std::string& coverFolder = {});

// The last part of a path: after the last '/' or, for a \\host\share\... path, the last '\'.
// Bytes that are not UTF-8 are decoded as decodeLegacyText() decides.
std::string trackFileName(const std::string& path);
