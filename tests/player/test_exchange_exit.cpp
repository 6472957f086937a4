// The window goes while a connection handler is still at work: a peer asked a broadcasting window
// from an address whose port 8889 drops the handshake, so the answer is in its connect-back; or
// a request is still arriving. The window's destruction cuts the handler short, returns within a
// moment, and leaves no handler behind that could reach the window's memory afterwards (run this
// under the sanitizer build to see the last part checked for every access).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "HostilePeers.h"

using namespace exchangetest;

namespace {

using Clock = std::chrono::steady_clock;

// Whether a connection to host:port of this computer is waiting for the handshake's answer
// (TCP state SYN_SENT in /proc/net/tcp, where addresses are written in the kernel's byte order).
bool handshakePending(const std::string& host, int port) {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%08X:%04X", address(host, port).sin_addr.s_addr,
                  static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (remote == wanted && state == "02") return true;
    }
    return false;
}

class ExchangeExit : public BroadcastingTest {
  protected:
    void broadcast() { BroadcastingTest::broadcast("exchange-exit"); }
    // Destroys the window and the engine as the program does when it ends; how long that took.
    std::chrono::milliseconds destroyWindow() {
        const auto start = Clock::now();
        window.reset();
        engine.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
};

TEST_F(ExchangeExit, TheWindowGoesAtOnceWhileAnAnswerHangsInItsConnectBack) {
    broadcast();
    BlackHole asker("127.0.0.2", 8889);
    ASSERT_TRUE(asker.ok());
    const int fd = connectFrom("127.0.0.2", 8888);
    ASSERT_GE(fd, 0);
    ::send(fd, "getfilename\r\n", 13, MSG_NOSIGNAL);
    ASSERT_TRUE(runUntil([] { return handshakePending("127.0.0.2", 8889); }, 2s))
        << "the answer never started its connect-back";

    const auto took = destroyWindow();
    EXPECT_LT(took, 1s) << "the window waited " << took.count() << " ms for its handler";
    EXPECT_FALSE(handshakePending("127.0.0.2", 8889)) << "a handler outlived the window";
    ::close(fd);
}

TEST_F(ExchangeExit, TheWindowGoesAtOnceWhileARequestIsStillArriving) {
    broadcast();
    const int fd = connectFrom("127.0.0.3", 8888);
    ASSERT_GE(fd, 0);
    ::send(fd, "getfile", 7, MSG_NOSIGNAL);  // and the rest never comes
    QTest::qWait(50);  // a handler has most likely taken it; the window must go at once either way

    const auto took = destroyWindow();
    EXPECT_LT(took, 1s) << "the window waited " << took.count() << " ms for its handler";
    // The window's server is gone with it: the connection is closed, not left hanging.
    EXPECT_TRUE(readable(fd, 1000ms));
    char byte;
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
