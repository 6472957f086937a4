// The channel mark as a listener hears it: the window on the real MCI library plays a list of two
// stereo clips to the private PulseAudio server, and the null sink's monitor is recorded while
// 左声道 is chosen during the first. The second clip is a device of its own, which opens in stereo.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PlayerHarness.h"
#include "TestSink.h"
#include "WavSound.h"

namespace {

namespace fs = std::filesystem;
using mcitest::WavSound;

constexpr unsigned kRate = 44100;
constexpr size_t kFrameBytes = 2 * sizeof(int16_t);  // 16-bit stereo

// parec on the sink's monitor into a WAV file whose size tells, at any moment, how much of the
// monitor has been heard so far.
class MonitorRecording {
  public:
    explicit MonitorRecording(fs::path path) : path_(std::move(path)) {
        fs::remove(path_);
        parec_.start("parec", {"-d", "test_sink.monitor", "--file-format=wav", "--format=s16le",
                               "--rate=" + QString::number(kRate), "--channels=2",
                               "--latency-msec=5", QString::fromStdString(path_.string())});
    }
    ~MonitorRecording() { stop(); }

    size_t framesSoFar() const {
        std::error_code error;
        const auto size = fs::file_size(path_, error);
        return error ? 0 : size / kFrameBytes;
    }
    bool started() { return parec_.waitForStarted(5000); }
    void stop() {
        if (parec_.state() == QProcess::NotRunning) return;
        parec_.terminate();
        parec_.waitForFinished(3000);
    }
    std::optional<WavSound> sound() const { return mcitest::readWav(path_.string()); }

  private:
    fs::path path_;
    QProcess parec_;
};

// What one stretch of the recording held on each channel, as root mean square levels.
struct Levels {
    double left = 0, right = 0;
};

Levels levels(const WavSound& sound, size_t from, size_t to) {
    const WavSound part = sound.slice(from, to > from ? to - from : 0);
    return {part.rms(0), part.rms(1)};
}

std::ostream& operator<<(std::ostream& out, const Levels& l) {
    return out << "left " << l.left << ", right " << l.right;
}

class ChannelHeardTest : public ::testing::Test {
  protected:
    SystemMciLayer mci;
    FakeVolume volume;
    FakeShare share;
    FakeDialogs dialogs;
    std::unique_ptr<TVP2> window;
    fs::path dir;

    void SetUp() override {
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs against the private PulseAudio";
        ASSERT_TRUE(mcitest::resetTestSink());
        const char* home = std::getenv("HOME");
        dir = fs::path(home ? home : fs::temp_directory_path().string()) / "channel-heard";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { window.reset(); }

    // 440 Hz on the left, 1000 Hz on the right, at -6 dBFS.
    std::string makeClip(const std::string& name, double seconds) {
        const std::string path = (dir / name).string();
        const int status = QProcess::execute(
            "sox", {"-n", "-r", QString::number(kRate), "-c", "2", "-b", "16",
                    QString::fromStdString(path), "synth", QString::number(seconds), "sine", "440",
                    "sine", "1000", "gain", "-6"});
        EXPECT_EQ(status, 0) << "sox did not make " << path;
        return path;
    }
    void start() {
        auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
        app->errorReporter = [this](const QString& text) { dialogs.errorBox(text); };
        window = std::make_unique<TVP2>(TVP2Services{mci, volume, share, dialogs, "/opt/vuro/vuro",
                                                     std::vector<std::string>{}});
        window->show();
    }
    // Runs the event loop (the window's timers and the library's notifications) until done().
    template <class Done>
    bool runUntil(Done done, int limitMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs) QTest::qWait(5);
        return done();
    }
};

TEST_F(ChannelHeardTest, TheLeftChannelChosenDuringOneTrackHoldsForTheNext) {
    const std::string first = makeClip("first.wav", 1.5);
    const std::string second = makeClip("second.wav", 1.5);
    MonitorRecording recording(dir / "monitor.wav");
    ASSERT_TRUE(recording.started()) << "parec does not start";
    ASSERT_TRUE(runUntil([&] { return recording.framesSoFar() > 0; }, 5000))
        << "parec does not record the monitor";

    start();
    window->replaceList({first, second});
    window->pressButton(RegionId::Play);
    ASSERT_TRUE(runUntil([&] { return window->core().trackOpen(); }, 3000));
    QTest::qWait(600);
    // What has been recorded so far was heard before the change.
    const size_t changedAt = recording.framesSoFar();
    window->N_LeftClick();
    ASSERT_TRUE(window->N_Left->isChecked());
    // The sequencer opens the next track a tick after it saw the first end: the recording up to
    // that end holds nothing of the second.
    ASSERT_TRUE(runUntil(
        [&] { return window->core().trackNo() == 1 && !window->core().trackOpen(); }, 3000))
        << "the first track did not end";
    const size_t firstEndedAt = recording.framesSoFar();
    ASSERT_TRUE(runUntil([&] { return window->core().trackOpen(); }, 3000))
        << "the second track did not open";
    ASSERT_TRUE(runUntil([&] { return !window->Tm1Enabled(); }, 3000)) << "the list did not end";
    QTest::qWait(100);
    recording.stop();
    EXPECT_TRUE(window->N_Left->isChecked());
    EXPECT_TRUE(dialogs.messages.empty());

    const std::optional<WavSound> sound = recording.sound();
    ASSERT_TRUE(sound) << "the recording is no WAV file";
    const Levels before = levels(*sound, changedAt - kRate / 5, changedAt);
    // The change drops what the output had buffered; a tenth of a second covers the recording's
    // own lag behind what was heard.
    const Levels firstAfter = levels(*sound, changedAt + kRate / 10, firstEndedAt);
    const Levels secondTrack = levels(*sound, firstEndedAt, sound->frames());
    std::cout << "before the change: " << before << "\nthe first track after it: " << firstAfter
              << "\nthe second track: " << secondTrack << "\n";

    ASSERT_GT(before.right, 0.1) << "the first track was not heard in stereo: " << before;
    ASSERT_GT(before.left, 0.1) << before;
    for (const auto& [stretch, l] : {std::pair{"the first track after the change", firstAfter},
                                     std::pair{"the second track", secondTrack}}) {
        EXPECT_GT(l.left, 0.1) << stretch << ": the left was not heard: " << l;
        EXPECT_LT(l.right, l.left / 100) << stretch << ": the right was heard: " << l;
    }
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
