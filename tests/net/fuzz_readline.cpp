// libFuzzer target for the line reader. The input's first byte picks the delimiter, the next
// bytes cut the stream into the pieces each peek sees, and the rest is what the peer sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/LineReader.h"

using sockets_detail::LineEnd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const std::string kDelimiters[] = {"\r\n", "\n", "|", "", std::string("\0x", 2)};
    const std::string& delimiter = kDelimiters[data[0] % 5];
    const size_t cuts = data[1] % 8;
    if (size < 2 + cuts) return 0;
    const uint8_t* cut = data + 2;
    const std::string stream(reinterpret_cast<const char*>(data + 2 + cuts), size - 2 - cuts);

    size_t position = 0;
    size_t piece = 0;
    auto peek = [&](char* buffer, int wanted) -> int {
        if (position >= stream.size()) return 0;
        size_t n = stream.size() - position;
        if (piece < cuts) n = std::min<size_t>(n, 1 + cut[piece] * 4u);
        n = std::min<size_t>(n, static_cast<size_t>(wanted));
        stream.copy(buffer, n, position);
        return static_cast<int>(n);
    };
    auto consume = [&](char* buffer, int count) -> int {
        if (count < 0 || position + static_cast<size_t>(count) > stream.size()) std::abort();
        stream.copy(buffer, static_cast<size_t>(count), position);
        position += static_cast<size_t>(count);
        ++piece;
        return count;
    };

    std::string line;
    const LineEnd end = sockets_detail::ReadLineFrom(peek, consume, delimiter, line);
    // What is kept is never more than what was taken, and never grows without bound.
    if (line.size() > position) std::abort();
    if (line.size() > sockets_detail::kMaxLineLength + sockets_detail::kLineBufferSize)
        std::abort();
    // A line that ended at the delimiter was taken up to and including it, holds exactly the
    // bytes before it, and holds no earlier delimiter.
    if (end == LineEnd::Delimiter &&
        (position < delimiter.size() ||
         stream.compare(position - delimiter.size(), delimiter.size(), delimiter) != 0 ||
         stream.compare(0, line.size(), line) != 0 || line.size() + delimiter.size() != position ||
         (!delimiter.empty() && line.find(delimiter) != std::string::npos)))
        std::abort();
    return 0;
}
