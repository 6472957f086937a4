/*
 * Parses a Standard MIDI File, bare or inside a RIFF RMID container, into a score whose messages
 * are in playing order. TrackReader walks one MTrk chunk at a time, collecting channel and system
 * exclusive messages at absolute ticks and tempo changes. readMidiFile then merges the tracks with
 * a stable sort, turns ticks into milliseconds with TempoClock, and feeds the channel messages
 * through NoteTracker to find when the sound stops. TempoClock only moves forward, so it must be
 * asked ticks in non-decreasing order, which the sort provides.
 */
#include "mci/midi/MidiFile.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace mci {
namespace {

// Holds until the first tempo meta event; at a division of 480, one tick then lasts 500000 / 480 /
// 1000 ≈ 1.04 ms.
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 bpm)

// Big-endian, as in SMF header fields and chunk sizes; le32 below is little-endian, as in RIFF
// sizes. Example: 00 00 00 06 gives 6.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint16_t be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The "data" chunk of a RIFF RMID file, or the input itself.
std::optional<std::string_view> unwrapRmid(std::string_view data) {
    // Input that does not start with "RIFF" passes through unchanged, so a plain SMF reaches the
    // MThd check as it is.
    if (!data.starts_with("RIFF")) return data;
    if (data.size() < 12 || data.substr(8, 4) != "RMID") return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The scan stops at the RIFF size plus its 8-byte id and size fields, or at the real end of
    // the data if that comes first, so an overstated size cannot reach past the input.
    const size_t end = std::min<size_t>(data.size(), 8 + static_cast<size_t>(le32(bytes + 4)));
    size_t pos = 12;
    while (pos + 8 <= end) {
        const size_t size = le32(bytes + pos + 4);
        // Written as a subtraction so that a huge size cannot overflow; the loop condition keeps
        // end - pos - 8 from going below zero.
        if (size > end - pos - 8) return std::nullopt;
        if (data.substr(pos, 4) == "data") return data.substr(pos + 8, size);
        // RIFF chunks are padded to an even length: a chunk of size 5 moves pos on by 8 + 5 + 1 =
        // 14.
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// A tempo change at an absolute tick of its track.
struct Tempo {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

// A message while tracks are read: ticks still, and the order it was read in.
struct Timed {
    uint64_t tick;
    MidiMessage message;
};

// Reads the bytes [begin, begin + size) of data; base_ stays at the start of data, so system
// exclusive offsets count from the start of the whole input, not from the track.
class TrackReader {
  public:
    TrackReader(std::string_view data, size_t begin, size_t size)
        : base_(reinterpret_cast<const unsigned char*>(data.data())),
          p_(base_ + begin),
          end_(p_ + size) {}

    // Appends the track's messages and tempo changes; false when damaged.
    bool read(std::vector<Timed>& messages, std::vector<Tempo>& tempos, uint64_t& endTick) {
        // Delta times count from the start of this track, so every track starts again at tick 0.
        uint64_t tick = 0;
        // 0 means no running status is in force.
        uint8_t running = 0;
        while (p_ < end_) {
            uint32_t delta = 0;
            if (!number(delta)) return false;
            tick += delta;
            if (p_ >= end_) return false;
            uint8_t status = *p_;
            // A data byte where a status was expected reuses the running status; p_ stays put
            // because this byte is the first data byte.
            if (status < 0x80) {
                if (!running) return false;
                status = running;
            } else {
                ++p_;
            }
            // Meta and system exclusive events cancel running status here, so a data byte right
            // after one is refused.
            if (status == 0xFF) {
                running = 0;
                if (p_ >= end_) return false;
                const uint8_t type = *p_++;
                uint32_t size = 0;
                if (!number(size) || size > static_cast<size_t>(end_ - p_)) return false;
                // Bytes after the end-of-track event are ignored, and endTick becomes the tick of
                // that event.
                if (type == 0x2F) break;  // end of track
                // The tempo is 24 bits of microseconds per quarter note; a tempo of zero is
                // skipped.
                if (type == 0x51 && size == 3) {
                    const uint32_t tempo = uint32_t(p_[0]) << 16 | uint32_t(p_[1]) << 8 | p_[2];
                    if (tempo > 0) tempos.push_back({tick, tempo});
                }
                p_ += size;
            } else if (status == 0xF0 || status == 0xF7) {
                running = 0;
                uint32_t size = 0;
                if (!number(size) || size > static_cast<size_t>(end_ - p_)) return false;
                // 0xF7 packets continue a message or carry raw bytes: nothing a synthesiser
                // needs from a file.
                if (status == 0xF0) {
                    // A trailing 0xF7 is left out of the body: a size of 5 ending in 0xF7 gives a
                    // body of 4, and a size of 0 gives 0.
                    const uint32_t body = size > 0 && p_[size - 1] == 0xF7 ? size - 1 : size;
                    // ms is filled in later; the offset points just past the length, at the first
                    // byte after 0xF0.
                    messages.push_back(
                        {tick, {0, static_cast<uint32_t>(p_ - base_), body, 0xF0, 0, 0}});
                }
                p_ += size;
            } else if (status >= 0xF0) {
                return false;  // system common and real-time messages have no place in a file
            } else {
                running = status;
                // Statuses 0xC0..0xDF (program change, channel pressure) take one data byte; all
                // other channel messages take two.
                const int count = (status & 0xE0) == 0xC0 ? 1 : 2;  // program, channel pressure
                if (end_ - p_ < count) return false;
                const uint8_t d1 = p_[0], d2 = count == 2 ? p_[1] : 0;
                // Data bytes must have their top bit clear.
                if ((d1 | d2) & 0x80) return false;
                p_ += count;
                messages.push_back({tick, {0, 0, 0, status, d1, d2}});
            }
        }
        // Without an end-of-track event, the track ends at the tick of its last event.
        endTick = tick;
        return true;
    }

  private:
    // A variable-length quantity of at most four bytes.
    bool number(uint32_t& value) {
        // 7 bits per byte, most significant first, with the top bit set on every byte but the
        // last: 81 00 gives 128. A fifth byte is refused, so the largest value is 0x0FFFFFFF.
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ >= end_) return false;
            const uint8_t byte = *p_++;
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) return true;
        }
        return false;
    }

    const unsigned char* base_;
    const unsigned char* p_;
    const unsigned char* end_;
};

// Milliseconds at ticks asked for in increasing order, through the tempo changes.
class TempoClock {
  public:
    // Keeps a reference to tempos, which must outlive the clock and stay sorted by tick.
    TempoClock(const std::vector<Tempo>& tempos, uint16_t division)
        : tempos_(tempos), division_(division) {}

    // Folds every change strictly before tick into ms_ and at_; a change at exactly tick adds a
    // span of 0, so it is left for later. Asking an earlier tick than a previous one would make
    // tick - at_ wrap around.
    double ms(uint64_t tick) {
        while (next_ < tempos_.size() && tempos_[next_].tick < tick) {
            const Tempo& change = tempos_[next_++];
            ms_ += span(change.tick - at_);
            at_ = change.tick;
            tempo_ = change.microsPerQuarter;
        }
        return ms_ + span(tick - at_);
    }

  private:
    double span(uint64_t ticks) const {
        // Example: 480 ticks at 500000 µs per quarter with a division of 480 gives 480 × 500000 /
        // 480 / 1000 = 500 ms.
        return static_cast<double>(ticks) * tempo_ / division_ / 1000.0;
    }
    const std::vector<Tempo>& tempos_;
    const uint16_t division_;
    size_t next_ = 0;
    uint64_t at_ = 0;
    uint32_t tempo_ = kDefaultTempo;
    double ms_ = 0;
};

}  // namespace

// Keeps a count of held notes per channel and key; a note-on with velocity 0 counts as a note-off.
bool NoteTracker::onMessage(uint8_t status, uint8_t data1, uint8_t data2) {
    const uint8_t type = status & 0xF0;
    const int ch = status & 0x0F;
    const bool noteOn = type == 0x90 && data2 > 0;
    const bool noteOff = type == 0x80 || (type == 0x90 && data2 == 0);
    const bool controller = type == 0xB0 && (data1 == 64 || data1 == 120 || data1 == 123);
    if (!noteOn && !noteOff && !controller) return false;
    // For controllers, data1 is the controller number (64, 120 or 123), which also lies within the
    // 128 slots.
    uint16_t& held = held_[ch][data1 & 0x7F];
    if (noteOn) {
        // The count stops at UINT16_MAX instead of wrapping.
        if (held < UINT16_MAX) ++held;
        return true;
    }
    if (noteOff) {
        // Releasing a key that is not held does not move the end.
        if (held == 0) return false;
        --held;
        // A note released under the pedal still sounds, so lifting the pedal later will end the
        // sound.
        if (pedalDown_[ch]) pedalHolds_[ch] = true;
        return true;
    }
    // Values of 64 and above mean the pedal is down.
    if (data1 == 64) {
        const bool down = data2 >= 64;
        // Example: pedal down, note off, pedal up returns true on the lift; pedal down then up
        // with no release in between returns false.
        const bool releases = !down && pedalDown_[ch] && pedalHolds_[ch];
        pedalDown_[ch] = down;
        if (!down) pedalHolds_[ch] = false;
        return releases;
    }
    // All sound off, all notes off.
    bool any = pedalHolds_[ch];
    // Controllers 120 and 123 silence every key of the channel and cancel any pedal hold; they
    // count only when something sounded.
    for (uint16_t& note : held_[ch]) {
        any = any || note > 0;
        note = 0;
    }
    pedalHolds_[ch] = false;
    return any;
}

// A pedal that is down and holds released notes counts as held, just as a key with a count above
// zero does.
bool NoteTracker::anyHeld() const {
    if ((pedalDown_ & pedalHolds_).any()) return true;
    for (const auto& channel : held_) {
        for (uint16_t note : channel) {
            if (note > 0) return true;
        }
    }
    return false;
}

MCIERROR readMidiFile(std::string_view data, MidiScore& score) {
    // Reset first, so a refused file leaves an empty score.
    score = {};
    const std::optional<std::string_view> smf = unwrapRmid(data);
    if (!smf || smf->size() < 14 || !smf->starts_with("MThd")) return MCIERR_INVALID_FILE;
    // Non-zero for an RMID file: the offset of the SMF inside data, added to track offsets so
    // system exclusive offsets point into data.
    const size_t base = static_cast<size_t>(smf->data() - data.data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(smf->data());
    const uint32_t headerSize = be32(bytes + 4);
    const uint16_t format = be16(bytes + 8);
    const uint16_t tracks = be16(bytes + 10);
    const uint16_t division = be16(bytes + 12);
    // A division with the top bit set is SMPTE time and is refused, as are formats above 2 and
    // headers shorter than 6 bytes.
    if (headerSize < 6 || format > 2 || tracks == 0 || division == 0 || (division & 0x8000)) {
        return MCIERR_INVALID_FILE;
    }

    std::vector<Timed> messages;
    std::vector<Tempo> tempos;
    uint64_t lastTick = 0;
    // Track chunks start after the header's declared size, so a longer header is skipped.
    size_t pos = 8 + static_cast<size_t>(headerSize);
    // found counts only MTrk chunks; chunks of other types are skipped, and the file fails if it
    // ends before `tracks` MTrk chunks are found.
    for (unsigned found = 0; found < tracks;) {
        if (pos > smf->size() || smf->size() - pos < 8) return MCIERR_INVALID_FILE;
        const size_t size = be32(bytes + pos + 4);
        if (size > smf->size() - pos - 8) return MCIERR_INVALID_FILE;
        if (smf->substr(pos, 4) == "MTrk") {
            uint64_t endTick = 0;
            if (!TrackReader(data, base + pos + 8, size).read(messages, tempos, endTick)) {
                return MCIERR_INVALID_FILE;
            }
            // The longest track's end serves when a note is never released.
            lastTick = std::max(lastTick, endTick);
            ++found;
        }
        pos += 8 + size;
    }

    // Tracks play together: their messages in the order of their ticks, earlier tracks first.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    // Tempo changes from every track are merged, so a tempo in one track times the messages of all
    // tracks.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    TempoClock clock(tempos, division);
    NoteTracker notes;
    std::optional<uint64_t> endTick;
    score.messages.reserve(messages.size());
    for (Timed& timed : messages) {
        MidiMessage& m = timed.message;
        // System exclusive messages bypass the tracker; endTick keeps the tick of the last message
        // that moved the end of the sound.
        if (m.status != 0xF0 && notes.onMessage(m.status, m.data1, m.data2)) endTick = timed.tick;
        m.ms = clock.ms(timed.tick);
        score.messages.push_back(m);
    }
    // A note or pedal still held at the end stretches the sound to the end of the longest track.
    if (endTick && notes.anyHeld()) endTick = lastTick;
    // A fresh clock, since the first one has moved past earlier ticks; without notes, notesEndMs
    // stays 0.
    if (endTick) score.notesEndMs = TempoClock(tempos, division).ms(*endTick);
    return 0;
}

}  // namespace mci
