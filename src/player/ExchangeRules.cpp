#include "player/ExchangeRules.h"

#include <sys/socket.h>

#include <algorithm>

#include "media/ElementNames.h"
#include "net/Sockets.h"
#include "share/ShareService.h"

bool isAcceptableAnswer(const std::string& line) {
    return line == kNoFileLine || isUncElementName(line);
}

void ExchangeLink::attach(Poster post) {
    std::lock_guard lock(m_);
    post_ = std::move(post);
    detached_ = false;
}

void ExchangeLink::detach() {
    std::lock_guard lock(m_);
    detached_ = true;
    post_ = nullptr;
    // A connection attempt in progress ends at once when its socket is shut down.
    for (int handle : sending_) ::shutdown(handle, SHUT_RDWR);
}

void ExchangeLink::setOffered(const std::string& netpath) {
    std::lock_guard lock(m_);
    offered_ = netpath;
}

std::string ExchangeLink::answer() const {
    std::lock_guard lock(m_);
    return offered_.empty() ? kNoFileLine : offered_;
}

void ExchangeLink::requestSent(const std::string& address) {
    std::lock_guard lock(m_);
    pending_.push_back({address, std::chrono::steady_clock::now()});
}

void ExchangeLink::requestWithdrawn(const std::string& address) {
    std::lock_guard lock(m_);
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const PendingRequest& r) { return r.address == address; });
    if (it != pending_.end()) pending_.erase(it);
}

bool ExchangeLink::takeAnswer(const std::string& peer, std::function<void()> effect) {
    std::lock_guard lock(m_);
    if (detached_ || !post_) return false;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(pending_,
                  [&](const PendingRequest& r) { return now - r.sentAt > kAnswerWindow; });
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const PendingRequest& r) { return r.address == peer; });
    if (it == pending_.end()) return false;
    pending_.erase(it);
    post_(std::move(effect));
    return true;
}

bool ExchangeLink::track(int handle) {
    std::lock_guard lock(m_);
    if (detached_) return false;
    sending_.insert(handle);
    return true;
}

void ExchangeLink::untrack(int handle) {
    std::lock_guard lock(m_);
    sending_.erase(handle);
}

void ExchangeLink::sendAnswer(const std::string& peer, const std::string& line,
                              std::chrono::milliseconds budget) {
    TTcpClient client;
    client.SetRemoteHost(peer);
    client.SetRemotePort("8889");
    // Registered before the attempt, so that detach() can cut a host that drops the handshake.
    bool cut = false;
    client.OnCreateHandle = [&](TBaseSocket& socket) {
        if (!track(socket.SocketHandle())) {
            cut = true;
            ::shutdown(socket.SocketHandle(), SHUT_RDWR);
        }
    };
    client.SetConnectTimeout(budget);
    client.SetConnectDeadline(std::chrono::steady_clock::now() + budget);
    if (client.Connect() && !cut) client.WriteLine(line, "\r\n");
    // Forgotten while the handle is still open, so that a cut never reaches a reused number.
    if (client.Active()) untrack(client.SocketHandle());
    client.Disconnect();
}

bool removeLeftoverShare(ShareService& share) {
    if (PortHasListener(kBroadcastPort)) return false;
    return removeShareMarked(share, kShareName, kShareRemark);
}
