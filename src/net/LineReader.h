// Assembles one delimited line from a byte stream that can be peeked before it is consumed, so
// that nothing after the delimiter is taken from the stream. Shared by the socket endpoints and
// the line reader's fuzz target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace sockets_detail {

constexpr int kLineBufferSize = 512;
// A peer that sends more than this without a delimiter is not sending a line of ours.
constexpr std::size_t kMaxLineLength = 64 * 1024;

enum class LineEnd { Delimiter, Closed, TooLong };

// peek(buffer, n) returns up to n waiting bytes without consuming them (blocking until there is
// at least one), 0 when the stream has ended, -1 on failure; consume(buffer, n) takes n bytes and
// returns how many it took.
//
// Networks cut a stream wherever they like, so the line is gathered across as many peeks as it
// takes: a delimiter split over two segments is still one delimiter. Every byte is an ordinary
// byte, a zero byte too; what the line means is for its reader to judge. An empty delimiter ends
// the line at once.
template <class Peek, class Consume>
LineEnd ReadLineFrom(Peek&& peek, Consume&& consume, const std::string& delimiter,
                     std::string& line) {
    line.clear();
    if (delimiter.empty()) return LineEnd::Delimiter;
    const std::size_t overlap = delimiter.size() - 1;
    char buffer[kLineBufferSize];
    for (;;) {
        const int n = peek(buffer, kLineBufferSize);
        if (n <= 0) return LineEnd::Closed;
        const std::size_t before = line.size();
        line.append(buffer, static_cast<std::size_t>(n));
        // The delimiter may have begun among the bytes already taken.
        const std::size_t at = line.find(delimiter, before > overlap ? before - overlap : 0);
        const std::size_t end = at == std::string::npos ? line.size() : at + delimiter.size();
        const int count = static_cast<int>(end - before);
        if (consume(buffer, count) != count) return LineEnd::Closed;
        if (at != std::string::npos) {
            line.resize(at);
            return LineEnd::Delimiter;
        }
        // Bytes that may still begin the delimiter do not count against the limit.
        if (line.size() - std::min(line.size(), overlap) > kMaxLineLength) return LineEnd::TooLong;
    }
}

}  // namespace sockets_detail
