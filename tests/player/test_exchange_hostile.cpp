// The exchange of one real window against hostile peers on loopback, each from an address of its
// own: lines cut into segments, peers that send nothing, peers whose port 8889 drops the
// handshake (a listener whose queue is full), a flood of them, and answers that are not UNC
// paths. What counts is how soon a real receiver is answered, and that the window never waits.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <QMouseEvent>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "HostilePeers.h"

using namespace exchangetest;

namespace {

using Clock = std::chrono::steady_clock;

class HostileTest : public BroadcastingTest {
  protected:
    void broadcast() { BroadcastingTest::broadcast("hostile"); }
    void TearDown() override {
        PlayerTest::TearDown();
        settle();
    }
};

struct Flood {
    const char* what;
    int addresses;  // peers from 127.0.0.20 on, one address each
    int perAddress;
    bool request;  // each sends "getfilename" (else nothing at all)
    bool dropped;  // its port 8889 drops the handshake
};

// Ten connections from one host used to hold every connection thread for up to a minute, and a
// few silent ones from each of many addresses still held them all; every request of a real
// receiver must be answered at once whatever the flood.
TEST_F(HostileTest, ARealReceiverIsAnsweredAtOnceDuringAFlood) {
    broadcast();
    const std::string offered = engine->netPath();
    const Flood floods[] = {
        {"silent peers", 1, 12, false, false},
        {"requests from a host whose port drops packets", 1, 12, true, true},
        {"4 silent connections from each of 10 addresses", 10, 4, false, false},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.what);
        std::vector<std::unique_ptr<BlackHole>> holes;
        std::vector<int> flood;
        for (int a = 0; a < f.addresses; ++a) {
            const std::string from = "127.0.0." + std::to_string(20 + a);
            if (f.dropped) {
                holes.push_back(std::make_unique<BlackHole>(from, 8889));
                ASSERT_TRUE(holes.back()->ok());
            }
            for (int i = 0; i < f.perAddress; ++i) {
                // Silent peers need not wait for their handshakes: all of them come at once.
                const int fd = connectFrom(from, 8888, !f.request);
                if (fd >= 0 && f.request) ::send(fd, "getfilename\r\n", 13, MSG_NOSIGNAL);
                flood.push_back(fd);
                // One after another, as the server takes them: a burst would only overflow
                // its listen queue, and the kernel would keep the rest from it.
                std::this_thread::sleep_for(5ms);
            }
        }
        // Until every silent handshake is through: a server that lets them hold its threads
        // leaves the later ones in its listen queue, and the real request behind them.
        const auto floodEnd = Clock::now() + 4s;
        for (int fd : flood) {
            pollfd p{fd, POLLOUT, 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(floodEnd - Clock::now());
            if (left.count() > 0) ::poll(&p, 1, static_cast<int>(left.count()));
        }
        std::this_thread::sleep_for(100ms);  // the flood's requests are being served first

        LineServer receiver("127.0.0.1", 8889);
        ASSERT_TRUE(receiver.listening());
        for (int request = 0; request < 10; ++request) {
            SCOPED_TRACE(request);
            const auto start = Clock::now();
            ASSERT_TRUE(deliver("127.0.0.1", 8888, "getfilename\r\n", "127.0.0.1"));
            EXPECT_EQ(receiver.next(5000ms), offered + "\r\n");
            const auto took = Clock::now() - start;
            EXPECT_LT(took, 1s)
                << "answered after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        }
        for (int fd : flood) ::close(fd);
    }
}

TEST_F(HostileTest, ARequestCutIntoSegmentsIsAnswered) {
    broadcast();
    LineServer receiver("127.0.0.3", 8889);
    ASSERT_TRUE(receiver.listening());
    const std::vector<std::vector<std::string>> cuts = {
        {"getfilename\r", "\n"},
        {"get", "file", "name", "\r\n"},
        {"g", "e", "t", "f", "i", "l", "e", "n", "a", "m", "e", "\r", "\n"},
    };
    for (const auto& segments : cuts) {
        SCOPED_TRACE(segments.size());
        const int fd = connectFrom("127.0.0.3", 8888);
        ASSERT_GE(fd, 0);
        for (const std::string& s : segments) {
            ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(receiver.next(3000ms), engine->netPath() + "\r\n");
        ::close(fd);
    }
}

// Whether a connection of this network namespace to host:port is still in its handshake, as the
// kernel lists it (state 02, SYN sent; addresses as the raw 32-bit value, ports in hex).
bool handshakeUnderWay(const std::string& host, int port) {
    in_addr a{};
    inet_aton(host.c_str(), &a);
    char remote[32];
    std::snprintf(remote, sizeof remote, "%08X:%04X", a.s_addr, port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    while (std::getline(tcp, line)) {
        std::istringstream words(line);
        std::string slot, local, peer, state;
        words >> slot >> local >> peer >> state;
        if (peer == remote && state == "02") return true;
    }
    return false;
}

// The window never waits on a host that drops the handshake: while the request's attempts are
// under way it repaints and answers a click; the attempts end within one budget, and nothing is
// shown, as designed. (It used to hold the window for the whole budget.)
TEST_F(HostileTest, TheWindowAnswersWhileAskingAHostThatDropsPackets) {
    PlayerTest::start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    BlackHole broadcaster("127.0.0.4", 8888);
    ASSERT_TRUE(broadcaster.ok());
    int paintsDuring = 0;
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted();
            return false;
        }
    } watch;
    watch.painted = [&] { paintsDuring += handshakeUnderWay("127.0.0.4", 8888); };
    window->mainboard->installEventFilter(&watch);

    dialogs.inputAnswers.push_back("127.0.0.4");
    window->N_ReceiveClick();
    // The request's thread may take a moment to begin; a window that waited finds it over.
    ASSERT_TRUE(runUntil([] { return handshakeUnderWay("127.0.0.4", 8888); }, 1000ms))
        << "the request is over before the window goes on";
    window->update();
    const QPointF loop(36, 78);  // the loop region
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            window->mainboard, new QMouseEvent(type, loop, window->mainboard->mapToGlobal(loop),
                                               Qt::LeftButton, Qt::LeftButton, {}));
    EXPECT_TRUE(runUntil([&] { return engine->looping() && paintsDuring > 0; }, 1000ms));
    EXPECT_TRUE(handshakeUnderWay("127.0.0.4", 8888)) << "the click waited for the attempts";
    EXPECT_TRUE(runUntil([] { return !handshakeUnderWay("127.0.0.4", 8888); }, 4500ms))
        << "the attempts outlived their budget";
    window->mainboard->removeEventFilter(&watch);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

// A peer that was asked may answer only "NoneFile" or a UNC path; a local path, a device or a
// URL is ignored as an unsolicited line is, and the request stays pending for the real answer.
TEST_F(HostileTest, AnswersThatAreNotUncPathsAreIgnored) {
    PlayerTest::start();
    setList({"/keep/mine.mp3"});
    LineServer broadcaster("127.0.0.2", 8888);
    ASSERT_TRUE(broadcaster.listening());
    dialogs.inputAnswers.push_back("127.0.0.2");
    window->N_ReceiveClick();
    ASSERT_EQ(broadcaster.next(1000ms), "getfilename\r\n");
    for (const char* notAnAnswer :
         {"/dev/zero", "/tmp/fifo", "smb://127.0.0.2/MYMPGFILE$/a.mp3", "http://x/a.mp3",
          "C:\\music\\a.mp3", "\\\\HOST\\MYMPGFILE$", "-o=evil", "NONEFILE"}) {
        SCOPED_TRACE(notAnAnswer);
        ASSERT_TRUE(deliver("127.0.0.1", 8889, std::string(notAnAnswer) + "\r\n", "127.0.0.2"));
        settle();
        EXPECT_EQ(window->ListBox->Count(), 1);
        EXPECT_EQ(window->ListBox->Entry(0), "/keep/mine.mp3");
        EXPECT_FALSE(engine->Tm1Enabled());
        EXPECT_TRUE(dialogs.messages.empty());
    }
    const std::string offered = "\\\\PEER\\MYMPGFILE$\\a.mp3";
    ASSERT_TRUE(deliver("127.0.0.1", 8889, offered + "\r\n", "127.0.0.2"));
    settle();
    ASSERT_EQ(window->ListBox->Count(), 1);
    EXPECT_EQ(window->ListBox->Entry(0), offered);
}

// A folder that no guest of the LAN can read is never offered: the user is told which folder and
// what to change, and the mark stays off.
TEST_F(HostileTest, AFolderNoGuestCanReadIsNotBroadcast) {
    PlayerTest::start();
    namespace fs = std::filesystem;
    const char* runtime = std::getenv("VURO_TEST_RUNTIME");
    const fs::path home =
        fs::path(runtime ? runtime : fs::temp_directory_path().string()) / "hostile" / "home";
    fs::create_directories(home / "music");
    ::chmod(home.parent_path().c_str(), 0755);
    ::chmod(home.c_str(), 0700);  // a home folder as Debian makes it
    ::chmod((home / "music").c_str(), 0755);
    const std::string track = (home / "music" / "b.mp3").string();
    std::ofstream(track) << "x";
    mci.lengths[track] = 1000;
    setList({track});
    engine->run(PlayerCommand::Play);
    tick();
    ASSERT_EQ(engine->MP.FileName, track);

    window->N_SendClick();
    EXPECT_FALSE(window->N_Send->isChecked());
    EXPECT_EQ(engine->TcpS().LocalPort(), "8889");
    EXPECT_TRUE(share.calls.empty());
    EXPECT_EQ(engine->netPath(), "");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].contains(QString::fromStdString(home.string())))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains("chmod o+x")) << dialogs.messages[0].toStdString();
    ::chmod(home.c_str(), 0755);
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
