#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "net/Sockets.h"

using Clock = std::chrono::steady_clock;

namespace {

// Forgets a failed or abandoned attempt. Without this Linux fails the next connect on the socket
// with ECONNABORTED instead of trying again.
int Reset(int handle, int error) {
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    ::connect(handle, &unspecified, sizeof unspecified);
    errno = error;
    return -1;
}

// Waits for a connection attempt in progress to finish; returns 0, or -1 with errno set.
int FinishConnect(int handle, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Reset(handle, ETIMEDOUT);
        pollfd p{handle, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r < 0 && errno != EINTR) return Reset(handle, errno);
        if (r <= 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        return error == 0 ? 0 : Reset(handle, error);
    }
}

}  // namespace

TCustomIpClient::TCustomIpClient() = default;

TCustomIpClient::~TCustomIpClient() { CloseQuietly(); }

bool TCustomIpClient::Connect() {
    Open();
    return connected_;
}

void TCustomIpClient::Disconnect() { Close(); }

void TCustomIpClient::Open() {
    TBaseSocket::Open();
    if (!Active() || connected_) return;
    connected_ = CheckResult(ConnectTo(RemoteHost(), RemotePort())) == 0;
    if (connected_) NotifyConnected();
}

int TCustomIpClient::ConnectTo(const std::string& host, const std::string& port) {
    const auto start = Clock::now();
    if (start >= connectDeadline_) {
        errno = ETIMEDOUT;
        return -1;
    }
    // The name's look-up counts against the same budget as the connection.
    const auto deadline =
        connectDeadline_ - start < connectTimeout_ ? connectDeadline_ : start + connectTimeout_;
    sockaddr_in address;
    if (!MakeAddress(host, port, address, deadline)) {
        if (errno != ETIMEDOUT) errno = EHOSTUNREACH;
        return -1;
    }
    // Linux takes the any-address as this host; a client with no host set must reach nobody.
    if (address.sin_addr.s_addr == htonl(INADDR_ANY)) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    const int handle = SocketHandle();
    const auto* target = reinterpret_cast<const sockaddr*>(&address);
    if (BlockMode() == TSocketBlockMode::bmNonBlocking)
        return ::connect(handle, target, sizeof address);

    // The system would hold the caller for minutes on a host that does not answer; the window
    // that calls this must not freeze that long.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags == -1 || ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) == -1) return -1;
    int r = ::connect(handle, target, sizeof address);
    if (r == -1 && (errno == EINPROGRESS || errno == EINTR)) r = FinishConnect(handle, deadline);
    const int error = errno;
    ::fcntl(handle, F_SETFL, flags);
    errno = error;
    return r;
}

void TCustomIpClient::Close() {
    if (connected_) {
        CheckResult(::shutdown(SocketHandle(), SHUT_RDWR));
        connected_ = false;
        NotifyDisconnected();
    }
    connectDeadline_ = Clock::time_point::max();
    TBaseSocket::Close();
}

void TCustomIpClient::NotifyConnected() {
    if (OnConnect) OnConnect(*this);
}

void TCustomIpClient::NotifyDisconnected() {
    if (OnDisconnect) OnDisconnect(*this);
}
