// Reading MIDI files: the notes' length through tempo changes, pedals and wrappers, and what is
// refused; and where the sound font is looked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "MidiWriter.h"
#include "mci/midi/MidiFile.h"
#include "mci/midi/SoundFont.h"

using namespace miditest;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// One quarter note in milliseconds: 60000 / 120 = 500 at 120 bpm.
constexpr double quarterMs(double bpm) { return 60000.0 / bpm; }
// Each q of delta counts as one quarter note in the expected times below.
constexpr uint32_t q = kDivision;

struct LengthCase {
    const char* what;
    std::string file;
    double expectedMs;
};

std::vector<LengthCase> lengthCases() {
    // Without a tempo event the times are at 120 bpm. Tempo change: 2q at 120 then q at 60 give
    // 1000 + 1000 ms. Pedal: the note released at q sounds until the lift at 3q, 1500 ms.
    // Unreleased: note 60 runs to the track's end at 4q, 2000 ms.
    return {
        {"four quarter notes at 120 bpm", quarterNotes(4, 120), 4 * quarterMs(120)},
        {"a silent tail before the end of the track does not count", quarterNotes(4, 120, 40),
         4 * quarterMs(120)},
        {"an RMID wrapper", rmid(quarterNotes(3, 90)), 3 * quarterMs(90)},
        {"tempo changes in the first track time the notes of the second",
         smf(1, {track({tempo(0, 120), tempo(2 * q, 60), endOfTrack()}),
                 track({noteOn(0, 60), noteOff(2 * q, 60), noteOn(0, 62), noteOff(q, 62),
                        endOfTrack()})}),
         2 * quarterMs(120) + quarterMs(60)},
        {"a sustain pedal holds the last note until it is lifted",
         smf(0, {track({controller(0, 64, 127), noteOn(0, 60), noteOff(q, 60),
                        controller(2 * q, 64, 0), endOfTrack(4 * q)})}),
         3 * quarterMs(120)},
        {"a pedal lifted with nothing held does not count",
         smf(0, {track({noteOn(0, 60), noteOff(q, 60), controller(0, 64, 127),
                        controller(3 * q, 64, 0), endOfTrack()})}),
         quarterMs(120)},
        {"a note never released sounds to the end of its track",
         smf(0, {track({noteOn(0, 60), noteOn(q, 64), noteOff(q, 64), endOfTrack(2 * q)})}),
         4 * quarterMs(120)},
        {"running status, and a note-on of velocity 0 as the note-off",
         smf(0, {track({noteOn(0, 60), {q, {60, 0}}, {0, {62, 90}}, {q, {62, 0}}, endOfTrack()})}),
         2 * quarterMs(120)},
        {"a note-off with no note on does not count",
         smf(0, {track({noteOn(0, 60), noteOff(q, 60), noteOff(3 * q, 61), endOfTrack()})}),
         quarterMs(120)},
        {"no notes at all", smf(0, {track({tempo(0, 100), endOfTrack(8 * q)})}), 0},
    };
}

struct RefusedCase {
    const char* what;
    std::string file;
};

std::vector<RefusedCase> refusedCases() {
    // A file that reads; the next cases change single header bytes in copies of it.
    const std::string good = quarterNotes(2, 120);
    // In the header, bytes 10 and 11 are the track count and bytes 12 and 13 the division, whose
    // negative high byte selects SMPTE timing.
    std::string smpte = good;
    smpte[12] = static_cast<char>(0xE7);  // -25 frames per second, 40 ticks per frame
    smpte[13] = 40;
    std::string twoTracks = good;
    twoTracks[11] = 2;  // the header counts a track that is not there
    // The cut file loses its last six bytes, so its track is shorter than its length says; the
    // running-status case opens with data byte 60 and no status; 0xF2 is a system common status.
    return {
        {"an empty file", ""},
        {"a text file", "MIDI is a protocol, this is text"},
        {"a WAV file", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0"s},
        {"a cut file", good.substr(0, good.size() - 6)},
        {"SMPTE time division", smpte},
        {"fewer tracks than the header says", twoTracks},
        {"running status with no status before it",
         smf(0, {track({{0, {60, 100}}, endOfTrack()})})},
        {"a system message inside a track", smf(0, {track({{0, {0xF2, 0, 0}}, endOfTrack()})})},
        {"an RMID file without a data chunk", "RIFF\x04\0\0\0RMID"s},
    };
}

}  // namespace

TEST(MidiFile, NotesLength) {
    for (const LengthCase& c : lengthCases()) {
        SCOPED_TRACE(c.what);
        mci::MidiScore score;
        // Zero means read; notesEndMs is where the last note, released or pedalled, stops
        // sounding.
        ASSERT_EQ(mci::readMidiFile(c.file, score), 0u);
        EXPECT_NEAR(score.notesEndMs, c.expectedMs, 0.01);
    }
}

TEST(MidiFile, RefusesWhatIsNotAPlayableMidiFile) {
    for (const RefusedCase& c : refusedCases()) {
        SCOPED_TRACE(c.what);
        mci::MidiScore score;
        EXPECT_EQ(mci::readMidiFile(c.file, score), MCIERR_INVALID_FILE);
    }
}

TEST(MidiFile, MergesTheTracksInPlayingOrderWithTheirTimes) {
    // A sysex event: F0, a length of 5, then five bytes ending in F7.
    const Event gmReset{0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7}};
    const std::string file =
        rmid(smf(1, {track({tempo(0, 120), gmReset, tempo(2 * q, 60), endOfTrack()}),
                     track({program(0, 5), noteOn(0, 60), noteOff(2 * q, 60), noteOn(0, 62),
                            noteOff(q, 62), endOfTrack()})}));
    mci::MidiScore score;
    ASSERT_EQ(mci::readMidiFile(file, score), 0u);
    struct Expected {
        uint8_t status;
        double ms;
    };
    // Tempo and end-of-track events are not messages. Note 60 ends after 2q at 120 bpm, 1000 ms;
    // note 62 then lasts q at 60 bpm, ending at 2000. At time 0 the first track's sysex comes
    // before the second track's events.
    const Expected expected[] = {{0xF0, 0},    {0xC0, 0},    {0x90, 0},
                                 {0x80, 1000}, {0x90, 1000}, {0x80, 2000}};
    ASSERT_EQ(score.messages.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(score.messages[i].status, expected[i].status);
        EXPECT_NEAR(score.messages[i].ms, expected[i].ms, 0.01);
    }
    const mci::MidiMessage& sysex = score.messages[0];
    // sysex and sysexSize locate the payload within the file's own bytes, RMID wrapper included;
    // F0, the length and the closing F7 are left out.
    EXPECT_EQ(file.substr(sysex.sysex, sysex.sysexSize), "\x7E\x7F\x09\x01");
    // A program change keeps its program number in data1.
    EXPECT_EQ(score.messages[1].data1, 5);
}

class SoundFontLookup : public ::testing::Test {
  protected:
    // Each test starts from an empty folder and a lookup that sees only it: VURO_SOUNDFONT unset,
    // XDG_DATA_HOME at home, XDG_DATA_DIRS at a then b.
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / "vuro-soundfont-lookup";
        fs::remove_all(root_);
        for (const char* name : {"VURO_SOUNDFONT", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            // An unset variable is saved as nullopt so TearDown unsets it again instead of setting
            // it empty.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("VURO_SOUNDFONT");
        ::setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", ((root_ / "a").string() + ":" + (root_ / "b").string()).c_str(),
                 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(root_);
    }
    // Creates the folders on the way and a small file at root_/relative, returning its path.
    std::string put(const std::string& relative) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        writeFile(path, "sfbk");
        return path;
    }
    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SoundFontLookup, NoneAnywhereGivesNothing) {
    put("a/sounds/sf2/readme.txt");
    // A file that is no known font, even in a searched subfolder, is not taken: the result is
    // empty.
    EXPECT_EQ(mci::findSoundFont(), "");
}

TEST_F(SoundFontLookup, TheFirstFolderWithAKnownFontWins) {
    // The search goes home, then a, then b: each font put in an earlier folder takes over the
    // answer, whatever its subfolder.
    const std::string later = put("b/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(mci::findSoundFont(), later);
    const std::string earlier = put("a/soundfonts/FluidR3_GM.sf2");
    EXPECT_EQ(mci::findSoundFont(), earlier);
    const std::string own = put("home/sounds/sf2/TimGM6mb.sf2");
    EXPECT_EQ(mci::findSoundFont(), own);
}

// VURO_SOUNDFONT is taken only when it names an existing file; a missing path or a folder falls
// back to the search, which finds the font in b.
TEST_F(SoundFontLookup, TheVariableWinsWhenItNamesAFile) {
    const std::string fallback = put("b/sounds/sf2/TimGM6mb.sf2");
    const std::string chosen = put("mine/piano.sf2");
    ::setenv("VURO_SOUNDFONT", chosen.c_str(), 1);
    EXPECT_EQ(mci::findSoundFont(), chosen);
    ::setenv("VURO_SOUNDFONT", (root_ / "missing.sf2").c_str(), 1);
    EXPECT_EQ(mci::findSoundFont(), fallback);
    ::setenv("VURO_SOUNDFONT", (root_ / "mine").c_str(), 1);  // a folder is no font
    EXPECT_EQ(mci::findSoundFont(), fallback);
}
