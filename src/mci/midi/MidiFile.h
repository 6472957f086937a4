// A Standard MIDI File read into the messages a synthesiser plays, each at its own time, and the
// time its notes end. Pure code; any thread.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mci/mci.h"

namespace mci {

// When do the notes stop sounding? Fed the channel messages in playing order, it tells which of
// them ends (or starts) sound: the length of a MIDI file is its notes' length, not that of a
// silent tail before the end of its tracks.
class NoteTracker {
  public:
    // `status` is the status byte (0x80..0xEF); returns true when the message moves the end of
    // the sound to its own time: a note-on, a note-off of a sounding note, lifting a sustain
    // pedal that holds notes, or silencing a channel that sounds.
    bool onMessage(uint8_t status, uint8_t data1, uint8_t data2);
    // A note is still held (never released) after the last message.
    bool anyHeld() const;

  private:
    std::array<std::array<uint16_t, 128>, 16> held_{};
    std::bitset<16> pedalDown_;
    std::bitset<16> pedalHolds_;  // a note was released while the pedal was down
};

// One message to the synthesiser: a channel message, or a system exclusive one.
struct MidiMessage {
    double ms;           // from the start, through the tempo changes
    uint32_t sysex;      // system exclusive: offset in the input of its bytes after 0xF0; else 0
    uint32_t sysexSize;  // their count, without the closing 0xF7
    uint8_t status;      // 0x80..0xEF, or 0xF0
    uint8_t data1, data2;
};

struct MidiScore {
    // Every track's messages, in playing order (by time; at the same time, earlier tracks first).
    std::vector<MidiMessage> messages;
    // When the last note stops (as NoteTracker says), or the end of the longest track when a
    // note is never released. 0 without notes.
    double notesEndMs = 0;
};

// Reads `data` (a Standard MIDI File, or one wrapped in a RIFF RMID file). Refuses with
// MCIERR_INVALID_FILE anything else, a damaged file, and SMPTE time division. Offsets in the
// score are into `data`.
MCIERROR readMidiFile(std::string_view data, MidiScore& score);

}  // namespace mci
