// "set all audio ..." on real audio: leftright.wav (left 440 Hz, right 1000 Hz) played to a WAV
// file output, whose channels are then measured.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "MciTestSupport.h"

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

uint32_t le32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
uint16_t le16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Reads a 16-bit, 32-bit or float stereo WAV file and measures each channel.
Measured measure(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    Measured m;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return m;
    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    size_t data = 0, dataSize = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(b, at + 4);
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            format = le16(b, at + 8);
            channels = le16(b, at + 10);
            rate = le32(b, at + 12);
            bits = le16(b, at + 22);
            if (format == 0xFFFE) format = le16(b, at + 32);  // extensible: the sub-format
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            data = at + 8;
            dataSize = std::min<size_t>(size, b.size() - data);
            if (size == 0 || size == 0xFFFFFFFF) dataSize = b.size() - data;
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (!data || channels != 2 || rate == 0) return m;
    const size_t bytes = bits / 8, frames = dataSize / (bytes * 2);
    auto sample = [&](size_t frame, int ch) -> double {
        const size_t at = data + (frame * 2 + ch) * bytes;
        if (format == 3 && bits == 32) {
            float f;
            std::memcpy(&f, &b[at], 4);
            return f;
        }
        if (bits == 16) return static_cast<int16_t>(le16(b, at)) / 32768.0;
        if (bits == 32) return static_cast<int32_t>(le32(b, at)) / 2147483648.0;
        return 0;
    };
    for (int ch = 0; ch < 2; ++ch) {
        double sum = 0;
        int crossings = 0;
        double previous = 0;
        for (size_t f = 0; f < frames; ++f) {
            const double s = sample(f, ch);
            sum += s * s;
            if (f > 0 && ((previous < 0) != (s < 0)) && std::fabs(s - previous) > 1e-4) ++crossings;
            previous = s;
        }
        Channel& c = ch == 0 ? m.left : m.right;
        c.rms = frames ? std::sqrt(sum / frames) : 0;
        c.frequency = frames ? crossings / 2.0 / (static_cast<double>(frames) / rate) : 0;
    }
    m.ok = frames > rate;  // at least a second of sound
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

TEST_F(Channels, StereoByDefault) {
    const Measured m = playAndMeasure(openToFile("stereo.wav"));
    EXPECT_GT(m.left.rms, kSound);
    EXPECT_GT(m.right.rms, kSound);
    EXPECT_NEAR(m.left.frequency, 440, 20);
    EXPECT_NEAR(m.right.frequency, 1000, 40);
}

TEST_F(Channels, LeftOnlyLeavesTheRightSilent) {
    const MCIDEVICEID id = openToFile("left.wav");
    EXPECT_EQ(mciSendString("set all audio all off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio left on", nullptr, 0, 0), 0u);
    // A command that is not understood changes nothing.
    EXPECT_NE(mciSendString("set all audio middle on", nullptr, 0, 0), 0u);
    const Measured m = playAndMeasure(id);
    EXPECT_GT(m.left.rms, kSound);
    EXPECT_NEAR(m.left.frequency, 440, 20);
    EXPECT_LT(m.right.rms, kSilence);
}

TEST_F(Channels, RightOnlyLeavesTheLeftSilent) {
    const MCIDEVICEID id = openToFile("right.wav");
    EXPECT_EQ(mciSendString("set all audio all off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio right on", nullptr, 0, 0), 0u);
    const Measured m = playAndMeasure(id);
    EXPECT_LT(m.left.rms, kSilence);
    EXPECT_GT(m.right.rms, kSound);
    EXPECT_NEAR(m.right.frequency, 1000, 40);
}

TEST_F(Channels, StereoAgainAfterLeft) {
    const MCIDEVICEID id = openToFile("again.wav");
    EXPECT_EQ(mciSendString("set all audio all off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio left on", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio all on", nullptr, 0, 0), 0u);
    const Measured m = playAndMeasure(id);
    EXPECT_GT(m.left.rms, kSound);
    EXPECT_GT(m.right.rms, kSound);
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
