// What the exchange's tests against hostile peers share: a broadcasting window on fakes, a port
// that drops handshakes, connections from an address of the test's choosing.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PlayerHarness.h"
#include "test_exchange_support.h"

namespace exchangetest {

// A port on loopback that takes no new connection: its queue is full, so each handshake goes
// unanswered, as with a host whose firewall drops packets.
class BlackHole {
  public:
    BlackHole(const std::string& host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in a = address(host, port);
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
              ::listen(fd_, 0) == 0;
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok_ = ok_ && ::connect(filler_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
    ~BlackHole() {
        ::close(filler_);
        ::close(fd_);
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;

    bool ok() const { return ok_; }

  private:
    int fd_ = -1;
    int filler_ = -1;
    bool ok_ = false;
};

// A connection from `from` to port `port` of 127.0.0.1, without Nagle's delay so that each send
// leaves as a segment of its own; -1 when refused. Without waiting, the handshake is only begun.
inline int connectFrom(const std::string& from, int port, bool noWait = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (noWait ? SOCK_NONBLOCK : 0), 0);
    const sockaddr_in source = address(from, 0);
    const sockaddr_in target = address("127.0.0.1", port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
         !(noWait && errno == EINPROGRESS))) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A file in a folder of its own that the share's guest may read: every folder above it under
// the test runtime open to others.
inline std::string guestReadableTrack(const std::string& folder) {
    namespace fs = std::filesystem;
    const char* runtime = std::getenv("VURO_TEST_RUNTIME");
    const fs::path base = fs::path(runtime ? runtime : fs::temp_directory_path().string());
    const fs::path dir = base / folder / "music";
    fs::create_directories(dir);
    ::chmod(dir.parent_path().c_str(), 0755);
    ::chmod(dir.c_str(), 0755);
    const fs::path file = dir / "a.mp3";
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0644);
    return file.string();
}

// A window that plays a guest-readable track and broadcasts it.
class BroadcastingTest : public PlayerTest {
  protected:
    void broadcast(const std::string& folder) {
        PlayerTest::start();
        const std::string track = guestReadableTrack(folder);
        mci.lengths[track] = 1000;
        setList({track});
        engine->run(PlayerCommand::Play);
        tick();
        ASSERT_EQ(engine->MP.FileName, track);
        window->N_SendClick();
        engine->settleShareCalls();
        ASSERT_TRUE(window->N_Send->isChecked());
        ASSERT_TRUE(engine->TcpS().IsListening());
    }
};

}  // namespace exchangetest
