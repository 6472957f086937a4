// The main window on its real services (MCI library, libmpv, sound server volume), measured from
// inside the process where the outside cannot see.
//
//   bench_player ticks FILE SECONDS
//       Plays FILE for SECONDS and times every tick of Tm1 that finds it playing (five status
//       queries and the display update) after the first two seconds of play, from the timer
//       event to the end of the repaint it caused. Prints the number of ticks timed, their
//       median, 90th percentile and maximum in microseconds, the mean processor time of the GUI
//       thread in them, and the median of the five queries alone.
//   bench_player list FILE...
//       Plays the files as the playlist, one after another, and ends when the list has ended.
//   bench_player next MONITOR FIRST SECOND HZ
//       Plays the two files as the playlist and presses next a second into the first, while
//       parec records the PulseAudio source MONITOR (the output sink's monitor); prints the
//       milliseconds from the press to the first 10 ms of the recording where SECOND's tone of HZ
//       is heard.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "mci/mci.h"
#include "net/Sockets.h"
#include "platform/volume/PulseWaveOutVolume.h"
#include "player/TVP2.h"
#include "player/Texts.h"
#include "player/VuroApplication.h"
#include "share/ShareService.h"

namespace {

using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Processor time of the calling thread: unlike the wall time, not lengthened when the machine's
// other work preempts the thread in the middle of a tick.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// No person answers here: a box is reported and the run marked as failed.
class BenchDialogs : public Dialogs {
  public:
    bool failed = false;
    std::optional<std::vector<std::string>> openFiles(QWidget*, const OpenDialogRequest&) override {
        return std::nullopt;
    }
    QString inputBox(const QString&, const QString&, const QString& defaultText) override {
        return defaultText;
    }
    void messageDialog(const QString& text) override { report(text); }
    void informationBox(QWidget*, const QString&, const QString& text) override { report(text); }
    void errorBox(const QString& text) override { report(text); }

  private:
    void report(const QString& text) {
        failed = true;
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    }
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[at];
}

int countedTicks = 0;

// One tick of Tm1 as its timer gives it, and the repaint it caused. Ticks are counted by
// callgrind through this name: valgrind --tool=callgrind --toggle-collect='*countedTick*'.
__attribute__((noipa)) void countedTick(QObject* timer, QEvent* event, QWidget* window) {
    ++countedTicks;
    timer->event(event);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

// The same for the ticks that are not counted: those that open a track, and those of the first
// seconds, which load fonts and fill glyph caches once.
__attribute__((noipa)) void otherTick(QObject* timer, QEvent* event, QWidget* window) {
    timer->event(event);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

// Runs each tick of Tm1 itself, between two readings of the clocks.
class TickTimer : public QObject {
  public:
    explicit TickTimer(TVP2& window) : window_(window) {}
    std::vector<double> tickUs, tickCpuUs, queryUs;

    bool eventFilter(QObject* timer, QEvent* event) override {
        if (event->type() != QEvent::Timer) return false;
        const bool playing = window_.core().trackOpen();
        if (playing && !steadyFrom_) steadyFrom_ = Clock::now() + kWarmUp;
        const auto at = Clock::now();
        const double cpuAt = threadCpuMicros();
        if (playing && at >= *steadyFrom_) {
            countedTick(timer, event, &window_);
            tickUs.push_back(microsSince(at));
            tickCpuUs.push_back(threadCpuMicros() - cpuAt);
            if (window_.core().trackOpen()) {
                const auto q = Clock::now();
                volatile int32_t sink = 0;
                sink = sink + window_.MP.Position() + window_.MP.Position() +
                       window_.MP.Position() + window_.MP.Length() + window_.MP.Length();
                queryUs.push_back(microsSince(q));
            }
        } else {
            otherTick(timer, event, &window_);
        }
        return true;
    }

  private:
    static constexpr auto kWarmUp = std::chrono::seconds(2);
    TVP2& window_;
    std::optional<Clock::time_point> steadyFrom_;
};

struct Services {
    SystemMciLayer mci;
    PulseWaveOutVolume volume;
    UsershareService share;
    BenchDialogs dialogs;
};

int ticks(const char* file, double seconds) {
    Services s;
    TVP2 window(TVP2Services{s.mci, s.volume, s.share, s.dialogs, "/usr/bin/vuro", {file}});
    window.show();

    TickTimer timing(window);
    window.Tm1.installEventFilter(&timing);
    QTimer::singleShot(static_cast<int>(seconds * 1000), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const auto& tickUs = timing.tickUs;
    const auto& tickCpuUs = timing.tickCpuUs;
    const auto& queryUs = timing.queryUs;
    if (tickUs.empty() || s.dialogs.failed) {
        std::fprintf(stderr, "no tick found %s playing\n", file);
        return 2;
    }
    double cpu = 0;
    for (double us : tickCpuUs) cpu += us;
    std::printf(
        "counted_ticks %d median_us %.1f p90_us %.1f max_us %.1f cpu_mean_us %.1f "
        "queries_median_us "
        "%.1f\n",
        countedTicks, percentile(tickUs, 0.5), percentile(tickUs, 0.9),
        *std::max_element(tickUs.begin(), tickUs.end()), cpu / tickCpuUs.size(),
        percentile(queryUs, 0.5));
    return 0;
}

int list(const std::vector<std::string>& files) {
    Services s;
    TVP2 window(TVP2Services{s.mci, s.volume, s.share, s.dialogs, "/usr/bin/vuro", {}});
    window.show();
    window.replaceList(files);
    window.pressButton(RegionId::Play);
    QElapsedTimer clock;
    clock.start();
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!window.Tm1Enabled() || s.dialogs.failed) QCoreApplication::quit();
    });
    done.start(50);
    QCoreApplication::exec();
    std::printf("list_s %.2f\n", clock.elapsed() / 1000.0);
    return s.dialogs.failed ? 2 : 0;
}

// The dominant frequency of a stretch of mono samples, from its zero crossings.
double frequencyOf(const std::vector<int16_t>& samples, size_t from, size_t count, double rate) {
    size_t crossings = 0;
    for (size_t i = from + 1; i < from + count && i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings * rate / (2.0 * count);
}

int next(const QString& monitor, const std::string& first, const std::string& second, double hz) {
    constexpr double kRate = 44100;
    const std::string raw = QDir::temp().filePath("vuro-bench-next.raw").toStdString();
    QProcess parec;
    parec.setStandardOutputFile(QString::fromStdString(raw));
    parec.start("parec", {"-d", monitor, "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                          "--latency-msec=5"});
    if (!parec.waitForStarted(5000)) return 2;
    auto recorded = [&] { return QFileInfo(QString::fromStdString(raw)).size() / 2; };
    auto wait = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    for (int i = 0; recorded() == 0; ++i) {
        if (i > 1000) return 2;  // nothing recorded in 5 s
        wait(5);
    }
    Services s;
    TVP2 window(TVP2Services{s.mci, s.volume, s.share, s.dialogs, "/usr/bin/vuro", {}});
    window.show();
    window.replaceList({first, second});
    window.pressButton(RegionId::Play);
    while (!window.core().trackOpen() && !s.dialogs.failed) wait(5);
    wait(1000);
    const qint64 pressedAt = recorded();
    window.pressButton(RegionId::Next);
    wait(800);
    parec.terminate();
    parec.waitForFinished(3000);
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
    std::remove(raw.c_str());
    const size_t window10ms = static_cast<size_t>(kRate / 100);
    for (size_t f = static_cast<size_t>(pressedAt); f + window10ms < samples.size(); f += 44) {
        if (std::abs(frequencyOf(samples, f, window10ms, kRate) - hz) < hz / 15) {
            std::printf("%.1f\n", (f - static_cast<size_t>(pressedAt)) * 1000.0 / kRate);
            return 0;
        }
    }
    std::fprintf(stderr, "the second tone was not heard\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ticks FILE SECONDS | list FILE... | next MONITOR A B HZ\n",
                     argv[0]);
        return 64;
    }
    StartSockets();
    int status = 64;
    {
        VuroApplication app(argc, argv);
        QGuiApplication::setApplicationDisplayName(kApplicationTitle);
        if (std::strcmp(argv[1], "ticks") == 0 && argc == 4) {
            status = ticks(argv[2], std::atof(argv[3]));
        } else if (std::strcmp(argv[1], "next") == 0 && argc == 6) {
            status = next(argv[2], argv[3], argv[4], std::atof(argv[5]));
        } else if (std::strcmp(argv[1], "list") == 0) {
            status = list(std::vector<std::string>(argv + 2, argv + argc));
        } else {
            std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        }
    }
    mciCloseAll();
    StopSockets();
    return status;
}
