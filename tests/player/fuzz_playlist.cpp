// libFuzzer target for the playlist parser: any bytes parse without fault, no entry keeps a line
// end or a NUL, nothing after a NUL counts, and a written list reads back as it was.
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//       tests/player/fuzz_playlist.cpp src/player/PlaylistFormat.cpp -o fuzz_playlist
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "player/PlaylistFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PlaylistEntries entries = parsePlaylist(bytes);
    size_t kept = 0;
    for (const std::string& e : entries) {
        if (e.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
        kept += e.size();
    }
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (kept + entries.size() > text.size() + 1 && !entries.empty()) std::abort();
    if (parsePlaylist(text) != entries) std::abort();
    if (parsePlaylist(formatPlaylist(entries)) != entries) std::abort();
    return 0;
}
