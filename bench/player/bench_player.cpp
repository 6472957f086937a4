// The main window on its real services (MCI library, libmpv, sound server volume), measured from
// inside the process where the outside cannot see.
//
//   bench_player ticks FILE SECONDS
//       Plays FILE for SECONDS and times every tick of Tm1 that finds it playing (four status
//       queries and the display update) after the first two seconds of play, from the timer
//       event to the end of the repaint it caused. Prints the number of ticks timed, their
//       median, 90th percentile and maximum in microseconds, the mean processor time of the GUI
//       thread in them, and the median of the four queries alone.
//   bench_player list FILE...
//       Plays the files as the playlist, one after another, and ends when the list has ended.
//   bench_player next MONITOR FIRST SECOND HZ
//       Plays the two files as the playlist and presses next a second into the first, while
//       parec records the PulseAudio source MONITOR (the output sink's monitor); prints the
//       milliseconds from the press to the first 10 ms of the recording where SECOND's tone of HZ
//       is heard.
//   bench_player heard MONITOR HZ COMMAND... | heard MONITOR HZ unix:SOCKET LINE
//       The same press for another player: records MONITOR, runs COMMAND (a press of that
//       player's next, e.g. audtool's) or writes LINE to the player's IPC socket SOCKET, and
//       prints the milliseconds from the press to the first 10 ms where the tone of HZ is heard.
//   bench_player stall receive HOST SECONDS | stall open PATH SECONDS
//       Chooses receive and answers HOST (a silent port 8888 is made there), or makes PATH (a
//       UNC path on an SMB server) the list and presses play, then lets the window
//       run for SECONDS; prints the longest time, in
//       milliseconds, that the GUI thread's event loop did not turn (a timer of 1 ms measures
//       it), from just before the action to the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "media/MediaSystem.h"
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
    std::deque<QString> answers;  // what the person types into the next input boxes
    QString inputBox(const QString&, const QString&, const QString& defaultText) override {
        if (answers.empty()) return defaultText;
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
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
    TickTimer(PlayerEngine& engine, TVP2& window) : engine_(engine), window_(window) {}
    std::vector<double> tickUs, tickCpuUs, queryUs;

    bool eventFilter(QObject* timer, QEvent* event) override {
        if (event->type() != QEvent::Timer) return false;
        const bool playing = engine_.trackOpen();
        if (playing && !steadyFrom_) steadyFrom_ = Clock::now() + kWarmUp;
        const auto at = Clock::now();
        const double cpuAt = threadCpuMicros();
        if (playing && at >= *steadyFrom_) {
            countedTick(timer, event, &window_);
            tickUs.push_back(microsSince(at));
            tickCpuUs.push_back(threadCpuMicros() - cpuAt);
            if (engine_.trackOpen()) {
                const auto q = Clock::now();
                volatile int32_t sink = 0;
                TMediaPlayer& mp = engine_.MP;
                sink = sink + mp.Position() + mp.Length() + mp.Position() + mp.Length();
                queryUs.push_back(microsSince(q));
            }
        } else {
            otherTick(timer, event, &window_);
        }
        return true;
    }

  private:
    static constexpr auto kWarmUp = std::chrono::seconds(2);
    PlayerEngine& engine_;
    TVP2& window_;
    std::optional<Clock::time_point> steadyFrom_;
};

struct Services {
    std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
    PulseWaveOutVolume volume;
    UsershareService share;
    BenchDialogs dialogs;
};

QTimer* tm1 = nullptr;

// The engine's timers, with Tm1's own in reach of the tick timing's event filter.
std::unique_ptr<BeatTimer> benchTimer(std::chrono::milliseconds interval) {
    auto made = std::make_unique<EventLoopTimer>(interval);
    if (!tm1) tm1 = &made->timer();  // the engine makes Tm1 first
    return made;
}

// The player as the program makes it, shown.
struct Player {
    Services s;
    PlayerEngine engine{EngineServices{*s.media, s.volume, s.share, "/usr/bin/vuro", benchTimer}};
    TVP2 window{engine, s.dialogs};
    explicit Player(const std::vector<std::string>& arguments = {}) {
        engine.start(arguments);
        window.show();
    }
};

int ticks(const char* file, double seconds) {
    Player player({file});
    Services& s = player.s;
    TickTimer timing(player.engine, player.window);
    tm1->installEventFilter(&timing);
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
    Player player;
    Services& s = player.s;
    PlayerEngine& engine = player.engine;
    engine.replaceList(files);
    engine.run(PlayerCommand::Play);
    QElapsedTimer clock;
    clock.start();
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!engine.Tm1Enabled() || s.dialogs.failed) QCoreApplication::quit();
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

// Records the PulseAudio source MONITOR into a file for as long as it lives.
class Recording {
  public:
    explicit Recording(const QString& monitor)
        : raw_(QDir::temp()
                   .filePath("vuro-bench-heard-%1.raw")
                   .arg(QCoreApplication::applicationPid())
                   .toStdString()) {
        parec_.setStandardOutputFile(QString::fromStdString(raw_));
        parec_.start("parec", {"-d", monitor, "--raw", "--format=s16le", "--rate=44100",
                               "--channels=1", "--latency-msec=5"});
    }
    ~Recording() { std::remove(raw_.c_str()); }
    // Whether samples flow; waits for them up to 5 s.
    bool flowing() {
        if (!parec_.waitForStarted(5000)) return false;
        for (int i = 0; samples() == 0; ++i) {
            if (i > 1000) return false;
            pause(5);
        }
        return true;
    }
    qint64 samples() const { return QFileInfo(QString::fromStdString(raw_)).size() / 2; }
    std::vector<int16_t> stop() {
        parec_.terminate();
        parec_.waitForFinished(3000);
        std::ifstream in(raw_, std::ios::binary);
        std::vector<int16_t> out;
        for (int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) out.push_back(v);
        return out;
    }
    static void pause(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

  private:
    std::string raw_;
    QProcess parec_;
};

constexpr double kRate = 44100;

// Milliseconds from sample `from` to the first 10 ms window where the tone of hz is heard.
std::optional<double> heardAfter(const std::vector<int16_t>& samples, size_t from, double hz);

// A press over a player's IPC socket, without a helper program's start in the figure.
bool writeLineTo(const std::string& path, std::string line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    line += '\n';
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!ok) std::fprintf(stderr, "nothing answers at %s\n", path.c_str());
    return ok;
}

int heard(const QString& monitor, double hz, const QStringList& command) {
    Recording recording(monitor);
    if (!recording.flowing() || command.isEmpty()) return 2;
    const qint64 pressedAt = recording.samples();
    QProcess press;
    if (command.front().startsWith("unix:") && command.size() == 2) {
        if (!writeLineTo(command.front().mid(5).toStdString(), command.back().toStdString()))
            return 2;
    } else {
        press.start(command.front(), command.mid(1));
    }
    Recording::pause(800);
    press.waitForFinished(3000);
    const auto samples = recording.stop();
    if (auto ms = heardAfter(samples, static_cast<size_t>(pressedAt), hz)) {
        std::printf("%.1f\n", *ms);
        return 0;
    }
    std::fprintf(stderr, "the tone was not heard\n");
    return 2;
}

// A port that takes no new connection (its one-place queue is full): each handshake goes
// unanswered, as with a host whose firewall drops packets.
struct BlackHole {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = false;
    BlackHole(const std::string& host, int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ok = ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
             ::listen(listener, 0) == 0 &&
             ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~BlackHole() {
        ::close(filler);
        ::close(listener);
    }
};

int stall(const std::string& what, const std::string& target, double seconds) {
    std::optional<BlackHole> hole;
    if (what == "receive") {
        hole.emplace(target, 8888);
        if (!hole->ok) {
            std::fprintf(stderr, "no silent port at %s:8888\n", target.c_str());
            return 2;
        }
    } else if (what != "open") {
        return 64;
    }
    Player player;
    Services& s = player.s;
    PlayerEngine& engine = player.engine;
    Recording::pause(500);  // the first expose and paint, fonts loaded
    s.dialogs.answers.push_back(QString::fromStdString(target));
    double longestMs = 0;
    QElapsedTimer sinceTurn;
    QTimer beat;
    bool opened = false;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        opened = opened || engine.trackOpen();
        longestMs = std::max(longestMs, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
    });
    beat.start(1);
    sinceTurn.start();
    QTimer::singleShot(20, [&] {
        if (what == "receive") {
            player.window.N_ReceiveClick();
        } else {
            engine.replaceList({target});
            engine.run(PlayerCommand::Play);
        }
    });
    QTimer::singleShot(static_cast<int>(seconds * 1000), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    if (what == "open" && (!opened || s.dialogs.failed)) {
        std::fprintf(stderr, "%s did not open\n", target.c_str());
        return 2;
    }
    if (what == "receive" && !s.dialogs.answers.empty()) {
        std::fprintf(stderr, "receive did not ask for the address\n");
        return 2;
    }
    std::printf("%.1f\n", longestMs);
    return 0;
}

int next(const QString& monitor, const std::string& first, const std::string& second, double hz) {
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
    Player player;
    Services& s = player.s;
    PlayerEngine& engine = player.engine;
    engine.replaceList({first, second});
    engine.run(PlayerCommand::Play);
    while (!engine.trackOpen() && !s.dialogs.failed) wait(5);
    wait(1000);
    const qint64 pressedAt = recorded();
    engine.run(PlayerCommand::Next);
    wait(800);
    parec.terminate();
    parec.waitForFinished(3000);
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> samples;
    for (int16_t v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
    std::remove(raw.c_str());
    if (auto ms = heardAfter(samples, static_cast<size_t>(pressedAt), hz)) {
        std::printf("%.1f\n", *ms);
        return 0;
    }
    std::fprintf(stderr, "the second tone was not heard\n");
    return 2;
}

std::optional<double> heardAfter(const std::vector<int16_t>& samples, size_t from, double hz) {
    const size_t window10ms = static_cast<size_t>(kRate / 100);
    for (size_t f = from; f + window10ms < samples.size(); f += 44) {
        if (std::abs(frequencyOf(samples, f, window10ms, kRate) - hz) < hz / 15)
            return (f - from) * 1000.0 / kRate;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s ticks FILE SECONDS | list FILE... | next MONITOR A B HZ | "
                     "heard MONITOR HZ COMMAND... | stall receive|open TARGET SECONDS\n",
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
        } else if (std::strcmp(argv[1], "heard") == 0 && argc >= 5) {
            QStringList command;
            for (int i = 4; i < argc; ++i) command << QString::fromLocal8Bit(argv[i]);
            status = heard(argv[2], std::atof(argv[3]), command);
        } else if (std::strcmp(argv[1], "stall") == 0 && argc == 5) {
            status = stall(argv[2], argv[3], std::atof(argv[4]));
        } else if (std::strcmp(argv[1], "list") == 0) {
            status = list(std::vector<std::string>(argv + 2, argv + argc));
        } else {
            std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        }
    }
    closeAllMediaDevices();
    StopSockets();
    return status;
}
