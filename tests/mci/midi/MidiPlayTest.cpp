// The Sequencer device on the real fluidsynth, sound font and libmpv: MIDI files written here play
// to the end of their notes, pause, seek and notify like every device, and sound in the output.
#include <QElapsedTimer>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "MciTestSupport.h"
#include "MidiWriter.h"
#include "WavSound.h"

using namespace mcitest;
using namespace miditest;
using namespace std::string_literals;

namespace {

// Lengths: the notes' length, and at most the release of the last note after it.
constexpr double kLengthTolerance = 50;
// One piano note at a time is at about 0.02 RMS; silence, dithered, below 0.0001.
constexpr double kSound = 0.005;

// What the tests measure of a WAV output, whatever its channel count.
struct Sound {
    double seconds = 0;
    double rms = 0;  // over the whole output, 1.0 = full scale
};

// Nothing when readWav finds no usable WAV file at the path.
std::optional<Sound> measure(const std::string& path) {
    const auto wav = readWav(path);
    if (!wav) return std::nullopt;
    return Sound{wav->seconds(), wav->rms()};
}

// What these tests change in the environment, and put back.
const std::initializer_list<const char*> kChangedVariables = {"VURO_MCI_AO", "VURO_SOUNDFONT",
                                                              "XDG_DATA_HOME", "XDG_DATA_DIRS"};

// The environment each test changes is put back when saved_ is reset, after the base fixture's
// TearDown.
class Sequencer : public MciTest {
  protected:
    void SetUp() override {
        MciTest::SetUp();
        saved_.emplace(kChangedVariables);
    }
    void TearDown() override {
        MciTest::TearDown();
        saved_.reset();
    }
    // Writes bytes under configDir_ and returns the full path, ready for openElement.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = configDir_ + "/" + name;
        writeFile(path, bytes);
        return path;
    }
    // A failed open records a failure and returns 0, so callers assert the id is nonzero before
    // using it.
    MCIDEVICEID open(const std::string& path) {
        MCIDEVICEID id = 0;
        EXPECT_EQ(openElement(path, id), 0u) << path;
        return id;
    }
    std::optional<SavedEnvironment> saved_;
};

// The library's text for an error code, in a 256-byte buffer, added to failure messages.
std::string errorText(MCIERROR error) {
    char text[256];
    mciGetErrorString(error, text, sizeof text);
    return text;
}

}  // namespace

TEST_F(Sequencer, PlaysToTheEndOfItsNotesWithSound) {
    // The "pcm:" output makes the device write its sound to out.wav, which measure reads after the
    // close.
    const std::string output = configDir_ + "/out.wav";
    ::setenv("VURO_MCI_AO", ("pcm:" + output).c_str(), 1);
    // Four quarters at 120 bpm; the third argument of 8 adds a silent tail that adds nothing, so
    // notesMs is 2000 and the length must fall in [2000, 2050).
    const MCIDEVICEID id = open(write("four.mid", quarterNotes(4, 120, 8)));
    ASSERT_NE(id, 0);
    const double notesMs = 4 * 60000.0 / 120;
    const auto length = static_cast<double>(status(id, MCI_STATUS_LENGTH));
    EXPECT_GE(length, notesMs);
    EXPECT_LT(length, notesMs + kLengthTolerance);
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE), MCI_DEVTYPE_SEQUENCER);
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_HAS_VIDEO), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 0u);

    RecordingTarget target;
    // The file output writes as fast as it can: no real-time checks here.
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 6000ms));
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    // After a full play the position stops exactly at the length.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
    ASSERT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);

    const std::optional<Sound> sound = measure(output);
    ASSERT_TRUE(sound) << "no WAV output in " << output;
    // The written sound lasts the device's length within 100 ms and is louder than dithered
    // silence.
    EXPECT_NEAR(sound->seconds * 1000, length, 100);
    EXPECT_GT(sound->rms, kSound) << "the notes are silent";
}

TEST_F(Sequencer, PausesResumesAndSeeksInMilliseconds) {
    const MCIDEVICEID id = open(write("eight.mid", quarterNotes(8, 240)));  // 2 s
    ASSERT_NE(id, 0);
    const DWORD_PTR length = status(id, MCI_STATUS_LENGTH);
    RecordingTarget target;
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    runFor(400ms);
    ASSERT_EQ(simple(id, MCI_PAUSE, MCI_WAIT), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
    const DWORD_PTR paused = status(id, MCI_STATUS_POSITION);
    // After 400 ms of play, the window from 250 to 900 allows for a late start and a slow pause.
    EXPECT_GT(paused, 250u);
    EXPECT_LT(paused, 900u);
    runFor(200ms);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), paused);
    ASSERT_TRUE(target.waitForCount(1, 1000ms));
    // Pausing ends the pending play with an aborted notification.
    EXPECT_EQ(target.received.back().code, MCI_NOTIFY_ABORTED);

    // Resume with no flags returns without waiting, and the mode is play at once.
    ASSERT_EQ(simple(id, MCI_RESUME, 0), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    runFor(100ms);
    EXPECT_GT(status(id, MCI_STATUS_POSITION), paused);

    ASSERT_EQ(seek(id, 1500), 0u);
    // A seek leaves the device stopped at exactly the millisecond asked for.
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1500u);
    QElapsedTimer timer;
    timer.start();
    target.received.clear();
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 3000ms));
    // From 1500 of a 2000 ms file the rest is 500 ms; less 100 of slack, the play must take at
    // least 400 ms.
    EXPECT_GE(timer.elapsed(), static_cast<qint64>(length - 1500) - 100);  // in real time
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);

    // Both ends of the range are valid seek targets.
    ASSERT_EQ(seek(id, static_cast<DWORD>(length)), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);
    ASSERT_EQ(seek(id, 0), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 0u);
}

TEST_F(Sequencer, OpensEachMidiExtension) {
    struct Case {
        const char* name;
        std::string bytes;
        double notesMs;
    };
    // Two quarters at 120, three at 180 and three at 90 give 1000, 1000 and 2000 ms; a track with
    // no notes gives 0 however long it runs. Extensions match in any letter case.
    const Case cases[] = {
        {"song.mid", quarterNotes(2, 120), 1000},
        {"SONG.MIDI", quarterNotes(3, 180), 1000},
        {"song.rmi", rmid(quarterNotes(3, 90)), 2000},
        {"silence.mid", smf(0, {track({tempo(0, 120), endOfTrack(8 * kDivision)})}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MCIDEVICEID id = open(write(c.name, c.bytes));
        ASSERT_NE(id, 0);
        const auto length = static_cast<double>(status(id, MCI_STATUS_LENGTH));
        EXPECT_GE(length, c.notesMs);
        EXPECT_LT(length, c.notesMs + kLengthTolerance);
        EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE), MCI_DEVTYPE_SEQUENCER);
    }
}

TEST_F(Sequencer, RefusesAtOpenWithAClearError) {
    const std::string textFont = write("notafont.sf2", "this is no sound font");
    const std::string nowhere = configDir_ + "/nowhere";
    // One note held for 0x0FFFFFF ticks at 120 bpm: about 4.5 hours.
    const std::string endless =
        smf(0, {track({noteOn(0, 60), noteOff(0x0FFFFFF, 60), endOfTrack()})});
    struct Case {
        const char* what;
        std::string bytes;
        const char* soundFont;  // VURO_SOUNDFONT with no other font to be found, or null
        MCIERROR error;
    };
    const Case cases[] = {
        {"not a MIDI file", "RIFF\0\0\0\0WAVEdata"s, nullptr, MCIERR_INVALID_FILE},
        {"no sound font anywhere", quarterNotes(2, 120), nowhere.c_str(), MCIERR_SEQ_NOMIDIPRESENT},
        {"a file that is no sound font", quarterNotes(2, 120), textFont.c_str(),
         MCIERR_SEQ_NOMIDIPRESENT},
        {"hours of sound", endless, nullptr, MCIERR_OUT_OF_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built inside the loop, so each case's variables are put back before the next case.
        const SavedEnvironment caseEnvironment(kChangedVariables);
        // With a soundFont, both XDG folders point at nowhere, so VURO_SOUNDFONT is the only font
        // the device could find.
        if (c.soundFont) {
            ::setenv("VURO_SOUNDFONT", c.soundFont, 1);
            ::setenv("XDG_DATA_HOME", nowhere.c_str(), 1);
            ::setenv("XDG_DATA_DIRS", nowhere.c_str(), 1);
        }
        QElapsedTimer timer;
        timer.start();
        MCIDEVICEID id = 0;
        EXPECT_EQ(openElement(write("refused.mid", c.bytes), id), c.error) << errorText(c.error);
        // Every refusal comes within 2 s, the hours-long file included.
        EXPECT_LT(timer.elapsed(), 2000);
    }
    // The text for the missing-font error names the sound font.
    EXPECT_NE(errorText(MCIERR_SEQ_NOMIDIPRESENT).find("sound font"), std::string::npos);
}

TEST_F(Sequencer, ALongFileOpensAtOnceAndClosesWhileItIsSynthesised) {
    // Ten minutes of four-note chords, far more than the synthesiser makes in the time allowed.
    std::vector<Event> events{tempo(0, 120)};
    // Each of the 1200 chords sounds one quarter: four note-ons at delta 0, then the first
    // note-off after kDivision and the rest at 0, and i % 5 shifts the keys by 0 to 4. 1200
    // quarters at 120 bpm are 1200 × 500 = 600000 ms.
    for (int i = 0; i < 1200; ++i) {
        for (uint8_t key : {48, 55, 64, 72})
            events.push_back(noteOn(0, static_cast<uint8_t>(key + i % 5)));
        for (uint8_t key : {48, 55, 64, 72}) {
            events.push_back(noteOff(key == 48 ? kDivision : 0, static_cast<uint8_t>(key + i % 5)));
        }
    }
    events.push_back(endOfTrack());
    const std::string path = write("long.mid", smf(0, {track(events)}));
    QElapsedTimer timer;
    timer.start();
    const MCIDEVICEID id = open(path);
    ASSERT_NE(id, 0);
    // Opening within 1.5 s shows the open does not wait for ten minutes of sound to be made.
    EXPECT_LT(timer.elapsed(), 1500);
    const auto length = static_cast<double>(status(id, MCI_STATUS_LENGTH));
    EXPECT_GE(length, 600000);
    EXPECT_LT(length, 600000 + kLengthTolerance);
    // No notify here: only the position and the close are checked.
    ASSERT_EQ(play(id, 0), 0u);
    runFor(200ms);
    EXPECT_GT(status(id, MCI_STATUS_POSITION), 0u);
    // Far sooner than the rest of the sound could be made.
    timer.restart();
    ASSERT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
    // Closing mid-render must also finish within 1.5 s.
    EXPECT_LT(timer.elapsed(), 1500);
}

// The player opens without waiting: the render and the engine's open then run on a thread of the
// library's, and the device that comes back plays like one opened in place.
TEST_F(Sequencer, OpensInTheBackgroundLikeInPlace) {
    const std::string path = write("background.mid", quarterNotes(2, 120));
    MCI_OPEN_PARMS parms;
    parms.lpstrElementName = path.c_str();
    std::optional<std::pair<MCIERROR, MCIDEVICEID>> answer;
    // The callback records the error and device once the open finishes; the returned ticket is
    // nonzero.
    const DWORD ticket = mciOpenInBackground(
        MCI_WAIT | MCI_OPEN_ELEMENT, &parms,
        [&](MCIERROR error, MCIDEVICEID device) { answer.emplace(error, device); });
    EXPECT_NE(ticket, 0u);
    // Waits until the callback has answered.
    ASSERT_TRUE(runUntil([&] { return answer.has_value(); }));
    ASSERT_EQ(answer->first, 0u) << errorText(answer->first);
    const MCIDEVICEID id = answer->second;
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE),
              static_cast<DWORD>(MCI_DEVTYPE_SEQUENCER));
    // Two quarters at 120 bpm: about 1000 ms, as when opened in place.
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_LENGTH)), 1000.0, kLengthTolerance);
    RecordingTarget target;
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 5000ms));
    // The background device notifies success like one opened in place.
    EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, id}));
}
