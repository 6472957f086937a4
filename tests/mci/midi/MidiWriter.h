// Standard MIDI Files written by the tests, event by event.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace miditest {

constexpr uint16_t kDivision = 480;  // ticks per quarter note

// One event: its delta time in ticks and its bytes (status included).
struct Event {
    uint32_t delta;
    std::vector<uint8_t> bytes;
};

inline Event noteOn(uint32_t delta, uint8_t key, uint8_t velocity = 100, uint8_t channel = 0) {
    return {delta, {static_cast<uint8_t>(0x90 | channel), key, velocity}};
}
inline Event noteOff(uint32_t delta, uint8_t key, uint8_t channel = 0) {
    return {delta, {static_cast<uint8_t>(0x80 | channel), key, 64}};
}
inline Event controller(uint32_t delta, uint8_t number, uint8_t value, uint8_t channel = 0) {
    return {delta, {static_cast<uint8_t>(0xB0 | channel), number, value}};
}
inline Event program(uint32_t delta, uint8_t number, uint8_t channel = 0) {
    return {delta, {static_cast<uint8_t>(0xC0 | channel), number}};
}
inline Event tempo(uint32_t delta, double bpm) {
    const auto us = static_cast<uint32_t>(60000000.0 / bpm);
    return {delta,
            {0xFF, 0x51, 3, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
             static_cast<uint8_t>(us)}};
}
inline Event endOfTrack(uint32_t delta = 0) { return {delta, {0xFF, 0x2F, 0}}; }

inline void variable(std::string& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n-- > 0) out += static_cast<char>(groups[n] | (n ? 0x80 : 0));
}

inline void big(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A track chunk of `events` as given (add endOfTrack yourself).
inline std::string track(const std::vector<Event>& events) {
    std::string body;
    for (const Event& e : events) {
        variable(body, e.delta);
        body.append(e.bytes.begin(), e.bytes.end());
    }
    std::string chunk = "MTrk";
    big(chunk, static_cast<uint32_t>(body.size()), 4);
    return chunk + body;
}

inline std::string smf(uint16_t format, std::initializer_list<std::string> tracks,
                       uint16_t division = kDivision) {
    std::string out = "MThd";
    big(out, 6, 4);
    big(out, format, 2);
    big(out, static_cast<uint32_t>(tracks.size()), 2);
    big(out, division, 2);
    for (const std::string& t : tracks) out += t;
    return out;
}

// The file wrapped in a RIFF RMID file, as .rmi files are.
inline std::string rmid(const std::string& file) {
    auto le = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string data = "data";
    le(data, static_cast<uint32_t>(file.size()));
    data += file;
    if (file.size() & 1) data += '\0';
    std::string out = "RIFF";
    le(out, static_cast<uint32_t>(4 + data.size()));
    return out + "RMID" + data;
}

// `count` quarter notes, one after the other, at `bpm`, then `tailQuarters` of silence before
// the end of the track. Lasts count * 60000 / bpm ms.
inline std::string quarterNotes(int count, double bpm, uint32_t tailQuarters = 0) {
    std::vector<Event> events{tempo(0, bpm), program(0, 0)};
    for (int i = 0; i < count; ++i) {
        const auto key = static_cast<uint8_t>(60 + 2 * (i % 12));
        events.push_back(noteOn(0, key));
        events.push_back(noteOff(kDivision, key));
    }
    events.push_back(endOfTrack(tailQuarters * kDivision));
    return smf(0, {track(events)});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace miditest
