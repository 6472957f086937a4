// The window on the real MCI library, playing to the private PulseAudio server while the null
// sink's monitor is recorded: what a listener hears of the list.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlayerHarness.h"
#include "TestSink.h"
#include "WavSound.h"

namespace heard {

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

class HeardWindowTest : public ::testing::Test {
  protected:
    const std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
    FakeVolume volume;
    FakeShare share;
    FakeDialogs dialogs;
    std::unique_ptr<TVP2> window;
    fs::path dir;

    void SetUp() override {
        ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs against the private PulseAudio";
        ASSERT_TRUE(mcitest::resetTestSink());
        const char* home = std::getenv("HOME");
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(home ? home : fs::temp_directory_path().string()) / test->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { window.reset(); }

    // A clip made by sox from its synth arguments ("sine 440"), 16-bit stereo at `rate`, -6 dBFS.
    std::string makeWav(const std::string& name, double seconds, const QStringList& synth,
                        unsigned rate = kRate) {
        const std::string path = (dir / name).string();
        QStringList args = {
            "-n", "-r", QString::number(rate),        "-c",    "2",
            "-b", "16", QString::fromStdString(path), "synth", QString::number(seconds)};
        args << synth << "gain"
             << "-6";
        EXPECT_EQ(QProcess::execute("sox", args), 0) << "sox did not make " << path;
        return path;
    }
    // The same through ffmpeg's LAME encoder, which records its delay and padding in the file.
    std::string makeMp3(const std::string& name, double seconds, const QStringList& synth) {
        const std::string wav = makeWav(name + ".wav", seconds, synth);
        const std::string path = (dir / name).string();
        EXPECT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-i",
                                               QString::fromStdString(wav), "-c:a", "libmp3lame",
                                               "-b:a", "192k", QString::fromStdString(path)}),
                  0)
            << "ffmpeg did not make " << path;
        return path;
    }
    void start() {
        auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
        app->errorReporter = [this](const QString& text) { dialogs.errorBox(text); };
        window = std::make_unique<TVP2>(TVP2Services{*media, volume, share, dialogs,
                                                     "/opt/vuro/vuro", std::vector<std::string>{}});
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

}  // namespace heard
