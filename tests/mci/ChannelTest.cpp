// "set all audio ..." on real audio: leftright.wav (left 440 Hz, right 1000 Hz) played to a WAV
// file output, whose channels are then measured.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "MciTestSupport.h"
#include "WavSound.h"

using namespace mcitest;

namespace {

struct Channel {
    double rms = 0;
    double frequency = 0;  // from zero crossings
};

struct Measured {
    Channel left, right;
    bool ok = false;
};

// Measures each channel of a stereo WAV file.
Measured measure(const std::string& path) {
    Measured m;
    const auto wav = readWav(path);
    if (!wav || wav->channels != 2) return m;
    for (int ch = 0; ch < 2; ++ch) {
        Channel& c = ch == 0 ? m.left : m.right;
        c.rms = wav->rms(ch);
        c.frequency = wav->frequency(ch);
    }
    m.ok = wav->frames() > wav->rate;  // at least a second of sound
    return m;
}

class Channels : public MciTest {
  protected:
    void TearDown() override {
        ::setenv("VURO_MCI_AO", "null", 1);
        MciTest::TearDown();
    }
    // Opens leftright.wav with its output going to `name` in the test's folder.
    MCIDEVICEID openToFile(const std::string& name) {
        output_ = configDir_ + "/" + name;
        ::setenv("VURO_MCI_AO", ("pcm:" + output_).c_str(), 1);
        MCIDEVICEID id = 0;
        EXPECT_EQ(openElement(media("leftright.wav"), id), 0u);
        return id;
    }
    // Plays to the end, closes the device (which completes the file) and measures it.
    Measured playAndMeasure(MCIDEVICEID id) {
        EXPECT_EQ(play(id, MCI_WAIT), 0u);
        EXPECT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
        Measured m = measure(output_);
        EXPECT_TRUE(m.ok) << "no usable sound in " << output_;
        return m;
    }
    std::string output_;
};

constexpr double kSound = 0.1;  // the clip's channels are at about 0.35 RMS
constexpr double kSilence = 0.001;

}  // namespace

// Each case opens the clip, sends its commands and plays it to the end: a channel switched on
// carries its tone (left 440 Hz, right 1000 Hz), one switched off is silent.
TEST_F(Channels, EachChannelAsTheCommandsLeaveIt) {
    struct Command {
        const char* text;
        bool accepted;
    };
    struct Case {
        const char* output;
        std::vector<Command> commands;
        bool left, right;
    };
    const Case cases[] = {
        {"stereo.wav", {}, true, true},
        {"left.wav",
         {{"set all audio all off", true},
          {"set all audio left on", true},
          {"set all audio middle on", false}},  // not understood: changes nothing
         true,
         false},
        {"right.wav",
         {{"set all audio all off", true}, {"set all audio right on", true}},
         false,
         true},
        {"again.wav",
         {{"set all audio all off", true},
          {"set all audio left on", true},
          {"set all audio all on", true}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const MCIDEVICEID id = openToFile(c.output);
        for (const Command& command : c.commands) {
            EXPECT_EQ(mciSendString(command.text, nullptr, 0, 0) == 0, command.accepted)
                << command.text;
        }
        const Measured m = playAndMeasure(id);
        if (c.left) {
            EXPECT_GT(m.left.rms, kSound);
            EXPECT_NEAR(m.left.frequency, 440, 20);
        } else {
            EXPECT_LT(m.left.rms, kSilence);
        }
        if (c.right) {
            EXPECT_GT(m.right.rms, kSound);
            EXPECT_NEAR(m.right.frequency, 1000, 40);
        } else {
            EXPECT_LT(m.right.rms, kSilence);
        }
    }
}

TEST_F(Channels, ANewDeviceStartsWithItsOwnDefaultChannels) {
    const MCIDEVICEID first = openToFile("first.wav");
    EXPECT_EQ(mciSendString("set all audio all off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio left on", nullptr, 0, 0), 0u);
    EXPECT_EQ(simple(first, MCI_CLOSE, MCI_WAIT), 0u);
    const Measured m = playAndMeasure(openToFile("second.wav"));
    EXPECT_GT(m.left.rms, kSound);
    EXPECT_GT(m.right.rms, kSound);
}

TEST_F(Channels, ChangingChannelsWhilePlayingKeepsPlaying) {
    RecordingTarget target;
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("leftright.wav"), id), 0u);
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    runFor(100ms);
    EXPECT_EQ(mciSendString("set all audio all off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio left on", nullptr, 0, 0), 0u);
    runFor(100ms);
    EXPECT_EQ(mciSendString("SET ALL AUDIO ALL ON", nullptr, 0, 0), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    EXPECT_TRUE(target.received.empty());
    ASSERT_TRUE(target.waitForCount(1, 4000ms));
    EXPECT_EQ(target.received[0].code, MCI_NOTIFY_SUCCESSFUL);
}
