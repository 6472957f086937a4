// A port on loopback that takes no new connection: its queue is full, so each handshake goes
// unanswered, as with a host whose firewall drops packets.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_exchange_support.h"

namespace exchangetest {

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

}  // namespace exchangetest
