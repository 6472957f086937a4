// A host that accepts connections on a port and never says a word: a share server, or a peer,
// that has gone quiet. Bound on a loopback address of its own, so that the other tests' ports
// stay free.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class SilentListener {
  public:
    SilentListener(const std::string& host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, host.c_str(), &at.sin_addr);
        listening_ =
            ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 8) == 0;
    }
    ~SilentListener() { close(); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool listening() const { return listening_; }
    // Whether a connection came; it is held open, unanswered, until close().
    bool accepted(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(wait.count())) != 1) return false;
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) peers_.push_back(peer);
        return peer >= 0;
    }
    // Every connection and the port go: the waiting side sees the host fail.
    void close() {
        for (int peer : peers_) ::close(peer);
        peers_.clear();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool listening_ = false;
    std::vector<int> peers_;
};
