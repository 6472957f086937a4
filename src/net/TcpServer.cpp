#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "net/ServerHub.h"
#include "net/Sockets.h"

using sockets_detail::Listener;
using sockets_detail::ServerHub;

TCustomTcpServer::TCustomTcpServer() : hub_(std::make_shared<ServerHub>()) { hub_->server = this; }

TCustomTcpServer::~TCustomTcpServer() { StopServing(); }

TTcpServer::~TTcpServer() { StopServing(); }

void TCustomTcpServer::StopServing() noexcept {
    CloseQuietly();
    std::unique_lock<std::mutex> lock(hub_->m);
    if (hub_->dying) return;
    hub_->dying = true;
    hub_->server = nullptr;
    for (TServerSocketThread* thread : hub_->acceptThreads) thread->terminated_ = true;
    for (auto* connection : hub_->connections) connection->CutLocked();
    hub_->changed.notify_all();
    // Without a time limit: a handler still running after the server's memory is gone would
    // run on freed memory, however rare that is.
    hub_->changed.wait(lock, [&] { return hub_->serving == 0 && hub_->threads == 0; });
}

void TCustomTcpServer::SetBlockMode(TServerSocketBlockMode value) {
    if (value == serverBlockMode_) return;
    if (!Loading()) Close();
    serverBlockMode_ = value;
    StoreBlockMode(value == TServerSocketBlockMode::bmNonBlocking ? TSocketBlockMode::bmNonBlocking
                                                                  : TSocketBlockMode::bmBlocking);
}

void TCustomTcpServer::Open() {
    if (listening_) return;
    TBaseSocket::Open();
    if (!Active()) return;
    if (!listener_) {
        listener_ = std::make_shared<Listener>(SocketHandle());
        // A port left in TIME_WAIT by earlier connections (or held by a listening period whose
        // last connection is still being served) can be bound again at once, so that switching
        // ports back and forth or restarting the player never leaves it deaf; a port another
        // socket listens on still cannot be taken.
        const int on = 1;
        ::setsockopt(SocketHandle(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (!Bind()) return;
    if (!Listen(5)) return;
    if (serverBlockMode_ != TServerSocketBlockMode::bmThreadBlocking) return;
    if (!acceptThread_) acceptThread_ = new TServerSocketThread(hub_, listener_);
    if (acceptThread_->Suspended() && !acceptThread_->Resume()) {
        // Without its thread nobody would ever take a connection: stop listening instead.
        delete acceptThread_;
        acceptThread_ = nullptr;
        ::shutdown(SocketHandle(), SHUT_RDWR);
        listening_ = false;
        errno = EAGAIN;
        CheckResult(SOCKET_ERROR);
    }
}

void TCustomTcpServer::Close() {
    if (serverBlockMode_ == TServerSocketBlockMode::bmThreadBlocking && acceptThread_) {
        acceptThread_->Terminate();
        acceptThread_ = nullptr;
    }
    listening_ = false;
    TBaseSocket::Close();
}

int TCustomTcpServer::ReleaseHandle(int handle) {
    if (!listener_ || listener_->fd != handle) return TBaseSocket::ReleaseHandle(handle);
    // Wakes the accept thread and any connection thread in accept(); the handle itself closes
    // when the last of them lets go of it.
    ::shutdown(handle, SHUT_RDWR);
    listener_.reset();
    return 0;
}

bool TCustomTcpServer::Bind() {
    if (!Active()) return false;
    sockaddr_in address;
    int r;
    if (MakeAddress(LocalHost(), LocalPort(), address)) {
        r = ::bind(SocketHandle(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        errno = EADDRNOTAVAIL;
        r = -1;
    }
    return CheckResult(r) == 0;
}

bool TCustomTcpServer::Listen(int backlog) {
    if (Active() && !listening_) listening_ = CheckResult(::listen(SocketHandle(), backlog)) == 0;
    return listening_;
}

bool TCustomTcpServer::WaitForClient() {
    bool readable = false;
    bool exceptional = false;
    return WaitSocket(&readable, nullptr, &exceptional, -1) && readable && !exceptional;
}

int TCustomTcpServer::MaxConnectionsPerHost() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return hub_->maxPerHost;
}

void TCustomTcpServer::SetMaxConnectionsPerHost(int limit) {
    std::lock_guard<std::mutex> lock(hub_->m);
    hub_->maxPerHost = limit < 0 ? 0 : limit;
}

int TCustomTcpServer::MaxWaitingForLine() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return hub_->maxWaiting;
}

void TCustomTcpServer::SetMaxWaitingForLine(int limit) {
    std::lock_guard<std::mutex> lock(hub_->m);
    hub_->maxWaiting = limit < 0 ? 0 : limit;
}

bool TCustomTcpServer::AcceptClient(TCustomIpClient& client) {
    return AcceptFrom(SocketHandle(), client, nullptr);
}

bool TCustomTcpServer::AcceptFrom(int listener, TCustomIpClient& client,
                                  const std::function<void(int accepted)>& tookConnection) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int accepted;
    do accepted = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    while (accepted == -1 && errno == EINTR);
    const int error = errno;
    if (tookConnection) tookConnection(accepted);
    errno = error;
    try {
        if (CheckResult(accepted) == SOCKET_ERROR) return false;
    } catch (...) {
        return false;
    }

    const uint32_t peer = address.sin_addr.s_addr;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(hub_->m);
        int& count = hub_->perHost[peer];
        refused = hub_->maxPerHost > 0 && count >= hub_->maxPerHost;
        if (count == 0 && refused) hub_->perHost.erase(peer);
        if (!refused) ++count;
    }
    if (refused) {
        // Closed through the client, so that the server forgets the handle before it is freed.
        client.AdoptHandle(accepted);
        client.Close();
        return false;
    }
    sockets_detail::ScopeExit counted([hub = hub_.get(), peer] {
        std::lock_guard<std::mutex> lock(hub->m);
        if (--hub->perHost[peer] <= 0) hub->perHost.erase(peer);
    });

    client.AdoptHandle(accepted);
    client.connected_ = true;
    client.StoreBlockMode(TBaseSocket::BlockMode());
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    client.remoteHost_ = host;
    client.remotePort_ = std::to_string(ntohs(address.sin_port));
    client.SetLineTimeout(LineTimeout());
    NotifyAccepted(client);
    return true;
}

void TCustomTcpServer::NotifyAccepted(TCustomIpClient&) {}

void TCustomTcpServer::GetThread(TClientSocketThread*&) {}

void TTcpServer::NotifyAccepted(TCustomIpClient& client) {
    if (OnAccept) OnAccept(*this, client);
}

void TTcpServer::GetThread(TClientSocketThread*& clientSocketThread) {
    if (OnGetThread) OnGetThread(*this, clientSocketThread);
}
