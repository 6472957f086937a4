// Loopback helpers for the endpoint tests: raw peers and listeners that the endpoints talk to,
// and bounded polling instead of sleeps.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/Sockets.h"

namespace nettest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls pred every millisecond until it holds or timeout passes; returns its last value.
template <class Pred>
bool WaitFor(Pred&& pred, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() >= deadline) return pred();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

inline sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline int PortOfHandle(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

// The port a listening endpoint was given by the system (it was opened on port "0").
inline int PortOf(const TBaseSocket& socket) { return PortOfHandle(socket.SocketHandle()); }

// A port nobody listens on at the moment of the call.
inline int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int port = PortOfHandle(s);
    close(s);
    return port;
}

inline int Unread(int handle) {
    int count = -1;
    ioctl(handle, FIONREAD, &count);
    return count;
}

inline bool Readable(int handle, std::chrono::milliseconds wait) {
    pollfd p{handle, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

// Threads of the process now. Call BaselineThreadCount() for the count before a test starts its
// own: a sanitizer runtime starts a helper thread along with the process's first thread.
inline int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

inline int BaselineThreadCount() {
    std::thread([] {}).join();
    return ThreadCount();
}

// A raw listening socket on 127.0.0.1 with a port of the system's choice.
class RawListener {
  public:
    explicit RawListener(int backlog = 16, int port = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = Loopback(port);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              listen(fd_, backlog) == 0;
    }
    ~RawListener() { close(fd_); }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    bool ok() const { return ok_; }
    int port() const { return PortOfHandle(fd_); }
    int fd() const { return fd_; }
    // Accepts one pending connection, or returns -1 if none comes within wait.
    int Accept(std::chrono::milliseconds wait = 5s) {
        if (!Readable(fd_, wait)) return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    bool Pending(std::chrono::milliseconds wait) { return Readable(fd_, wait); }

  private:
    int fd_ = -1;
    bool ok_ = false;
};

// A raw client socket connected to 127.0.0.1:port (blocking).
class Peer {
  public:
    Peer() = default;
    explicit Peer(int port) { Connect(port); }
    explicit Peer(Peer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ~Peer() { Close(); }
    bool Connect(int port) {
        Close();
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(port);
        return connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void Adopt(int fd) {
        Close();
        fd_ = fd;
    }
    bool Send(const std::string& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    void EndWriting() { shutdown(fd_, SHUT_WR); }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Everything the other side sends until it closes (bounded by wait).
    std::string ReadAll(std::chrono::milliseconds wait = 5s) {
        std::string all;
        char buffer[4096];
        while (Readable(fd_, wait)) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            all.append(buffer, static_cast<size_t>(n));
        }
        return all;
    }
    // True once the other side has closed (a read gives 0 or an error) within wait.
    bool SeesClose(std::chrono::milliseconds wait = 5s) {
        char c;
        return Readable(fd_, wait) && recv(fd_, &c, 1, MSG_PEEK) <= 0;
    }
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

}  // namespace nettest
