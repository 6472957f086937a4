// Assembles one delimited line from a byte stream that can be peeked before it is consumed, so
// that nothing after the delimiter is taken from the stream. Shared by the socket endpoints and
// the line reader's fuzz target.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace sockets_detail {

constexpr int kLineBufferSize = 512;
// A peer that sends more than this without a delimiter is not sending a line of ours.
constexpr std::size_t kMaxLineLength = 64 * 1024;

enum class LineEnd { Delimiter, Closed, TooLong };

// peek(buffer, n) returns up to n waiting bytes without consuming them (blocking until there is
// at least one), 0 when the stream has ended, -1 on failure; consume(buffer, n) takes n bytes and
// returns how many it took. The delimiter is searched in each peek as zero-terminated text: it is
// not recognised across two peeks, and a zero byte hides what follows it in that peek; such
// bytes are consumed all the same, and bytes after a zero byte are not kept.
template <class Peek, class Consume>
LineEnd ReadLineFrom(Peek&& peek, Consume&& consume, const std::string& delimiter,
                     std::string& line) {
    line.clear();
    const char* wanted = delimiter.c_str();
    const int wantedLength = static_cast<int>(std::strlen(wanted));
    std::size_t consumed = 0;
    char buffer[kLineBufferSize];
    for (;;) {
        const int n = peek(buffer, kLineBufferSize - 1);
        if (n <= 0) return LineEnd::Closed;
        buffer[n] = '\0';
        const char* found = std::strstr(buffer, wanted);
        const int count = found ? static_cast<int>(found - buffer) + wantedLength : n;
        if (consume(buffer, count) != count) return LineEnd::Closed;
        consumed += static_cast<std::size_t>(count);
        const int kept = found ? count - wantedLength : count;
        buffer[kept] = '\0';
        line.append(buffer, std::strlen(buffer));
        if (found) return LineEnd::Delimiter;
        if (consumed > kMaxLineLength) return LineEnd::TooLong;
    }
}

}  // namespace sockets_detail
