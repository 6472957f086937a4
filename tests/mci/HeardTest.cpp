// What a listener hears through the private PulseAudio server: the null sink's monitor is
// recorded with parec while a device plays to the default output.
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MciTestSupport.h"
#include "TestSink.h"
#include "mci/EngineLog.h"

using namespace mcitest;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);
constexpr double kQuiet = 0.01;  // -40 dBFS; the clips are at -6 dBFS

// parec on the sink's monitor, writing raw 16-bit stereo to a file whose size tells, at any
// moment, how much of the monitor has been heard so far.
class MonitorRecording {
  public:
    explicit MonitorRecording(std::string path) : path_(std::move(path)) {
        fs::remove(path_);
        parec_.setStandardOutputFile(QString::fromStdString(path_));
        parec_.start("parec", {"-d", "test_sink.monitor", "--raw", "--format=s16le",
                               "--rate=" + QString::number(kRate),
                               "--channels=" + QString::number(kChannels), "--latency-msec=5"});
    }
    ~MonitorRecording() { stop(); }

    // True once the monitor's sound (silence, before a play) arrives in the file.
    bool waitUntilRecording() {
        return parec_.waitForStarted(5000) && runUntil([this] { return framesSoFar() > 0; });
    }
    size_t framesSoFar() const {
        std::error_code error;
        const auto size = fs::file_size(path_, error);
        return error ? 0 : size / kFrameBytes;
    }
    void stop() {
        if (parec_.state() == QProcess::NotRunning) return;
        parec_.terminate();
        parec_.waitForFinished(3000);
    }
    // Interleaved samples, full scale 1.0.
    std::vector<double> samples() const {
        std::ifstream in(path_, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<double> out(bytes.size() / sizeof(int16_t));
        for (size_t i = 0; i < out.size(); ++i) {
            int16_t s = 0;
            std::memcpy(&s, bytes.data() + i * sizeof s, sizeof s);
            out[i] = s / 32768.0;
        }
        return out;
    }

  private:
    std::string path_;
    QProcess parec_;
};

// Peak of one channel (-1: both) over frames [from, from + count).
double peak(const std::vector<double>& s, size_t from, size_t count, int channel) {
    double p = 0;
    const size_t end = std::min(s.size() / kChannels, from + count);
    for (size_t f = from; f < end; ++f) {
        for (int c = 0; c < kChannels; ++c) {
            if (channel < 0 || channel == c) p = std::max(p, std::abs(s[f * kChannels + c]));
        }
    }
    return p;
}

struct Silences {
    size_t firstSound = 0, lastSound = 0;  // frames; lastSound == 0: no sound at all
    std::vector<size_t> gaps;              // lengths in frames of the runs of silence between
};

// Runs of silence of at least `shortest` frames between the first and the last sound.
Silences silences(const std::vector<double>& s, size_t shortest) {
    Silences found;
    const size_t frames = s.size() / kChannels;
    size_t run = 0;
    bool sounded = false;
    for (size_t f = 0; f < frames; ++f) {
        if (peak(s, f, 1, -1) >= kQuiet) {
            if (sounded && run >= shortest) found.gaps.push_back(run);
            if (!sounded) found.firstSound = f;
            sounded = true;
            found.lastSound = f;
            run = 0;
        } else {
            ++run;
        }
    }
    return found;
}

class Heard : public MciTest {
  protected:
    void SetUp() override {
        MciTest::SetUp();
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs against the private PulseAudio";
        ASSERT_TRUE(resetTestSink());
        ::unsetenv("VURO_MCI_AO");  // the default output: the sound server
        mci::takeEngineWarnings();
    }
    void TearDown() override {
        ::setenv("VURO_MCI_AO", "null", 1);
        MciTest::TearDown();
    }
    std::string recordingPath(const char* name) const { return configDir_ + "/" + name; }
};

// Milliseconds from frame `from` to the first 5 ms window from which `channel` (-1: both) stays
// silent to the end of the recording.
double silentAfterMs(const std::vector<double>& s, size_t from, int channel) {
    const size_t window = kRate * 5 / 1000;
    size_t silentFrom = s.size() / kChannels;
    for (size_t f = silentFrom - window; f >= from && f >= window; f -= window) {
        if (peak(s, f, window, channel) >= kQuiet) break;
        silentFrom = f;
    }
    return (static_cast<double>(silentFrom) - static_cast<double>(from)) * 1000.0 / kRate;
}

// The audio output's complaint when the sound server found its buffer empty.
bool underrun(const std::vector<std::string>& warnings) {
    return std::any_of(warnings.begin(), warnings.end(), [](const std::string& line) {
        return line.find("underrun") != std::string::npos;
    });
}

}  // namespace

TEST_F(Heard, AToneIsHeardWholeWithoutAGap) {
    MonitorRecording recording(recordingPath("tone.raw"));
    ASSERT_TRUE(recording.waitUntilRecording()) << "parec does not record the monitor";
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.mp3"), id), 0u);
    ASSERT_EQ(play(id, MCI_WAIT), 0u);
    runFor(100ms);
    recording.stop();

    const Silences found = silences(recording.samples(), kRate * 5 / 1000);
    ASSERT_GT(found.lastSound, found.firstSound) << "nothing heard";
    EXPECT_NEAR((found.lastSound - found.firstSound) * 1000.0 / kRate, 2000.0, 60.0);
    EXPECT_TRUE(found.gaps.empty()) << found.gaps.size() << " runs of silence of 5 ms or more, "
                                    << "the first " << found.gaps.front() * 1000.0 / kRate << " ms";
    EXPECT_FALSE(underrun(mci::takeEngineWarnings()));
}

TEST_F(Heard, AChannelChangeWhilePlayingIsHeardAtOnce) {
    // leftright.wav: 440 Hz on the left, 1000 Hz on the right, 2 s.
    MonitorRecording recording(recordingPath("channels.raw"));
    ASSERT_TRUE(recording.waitUntilRecording()) << "parec does not record the monitor";
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("leftright.wav"), id), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    runFor(700ms);
    // What has been recorded so far was heard before the change; the recording lags what is
    // heard a little, which only makes the measured delay longer.
    const size_t changedAt = recording.framesSoFar();
    EXPECT_EQ(mciSendString("set all audio all off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set all audio left on", nullptr, 0, 0), 0u);
    runFor(600ms);
    recording.stop();
    const std::vector<double> s = recording.samples();
    ASSERT_GT(s.size() / kChannels, changedAt + kRate / 2) << "the recording stopped early";
    ASSERT_GT(peak(s, changedAt - kRate / 10, kRate / 10, 1), 0.1) << "the right was not heard";

    const double delayMs = silentAfterMs(s, changedAt, 1);
    EXPECT_LT(delayMs, 100.0) << "the right went silent " << delayMs << " ms after the change";
    EXPECT_GT(peak(s, changedAt + kRate / 5, kRate / 5, 0), 0.1) << "the left went silent too";
}

TEST_F(Heard, StopAndPauseAreSilentAtOnce) {
    for (const DWORD message : {MCI_STOP, MCI_PAUSE}) {
        MonitorRecording recording(recordingPath("halt.raw"));
        ASSERT_TRUE(recording.waitUntilRecording()) << "parec does not record the monitor";
        MCIDEVICEID id = 0;
        ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
        ASSERT_EQ(play(id, 0), 0u);
        runFor(500ms);
        const size_t haltedAt = recording.framesSoFar();
        ASSERT_EQ(simple(id, message, MCI_WAIT), 0u);
        runFor(400ms);
        recording.stop();
        EXPECT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
        const std::vector<double> s = recording.samples();
        ASSERT_GT(peak(s, haltedAt - kRate / 10, kRate / 10, -1), 0.1) << "nothing was heard";
        EXPECT_LT(silentAfterMs(s, haltedAt, -1), 100.0) << "message " << message;
    }
}

// The engine has moved on into the cue (a skip to the end), and the caller then names another
// element to follow: what sounds is no longer what comes next, and falls silent at once.
TEST_F(Heard, ACueChangedAfterTheEngineMovedOnIsSilentAtOnce) {
    MonitorRecording recording(recordingPath("recue.raw"));
    ASSERT_TRUE(recording.waitUntilRecording()) << "parec does not record the monitor";
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    ASSERT_EQ(mciCue(id, media("tone2s.mp3").c_str()), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    runFor(300ms);
    ASSERT_EQ(seek(id, status(id, MCI_STATUS_LENGTH)), 0u);
    ASSERT_TRUE(mciCueTaken(id));
    runFor(500ms);  // the cue sounds
    const size_t changedAt = recording.framesSoFar();
    EXPECT_EQ(mciCue(id, media("short05.mp3").c_str()), MCIERR_NONAPPLICABLE_FUNCTION);
    runFor(400ms);
    recording.stop();
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
    const std::vector<double> s = recording.samples();
    // (The MP3 is at -18 dBFS.)
    ASSERT_GT(peak(s, changedAt - kRate / 10, kRate / 10, -1), 0.05) << "the cue was not heard";
    EXPECT_LT(silentAfterMs(s, changedAt, -1), 100.0);
}
