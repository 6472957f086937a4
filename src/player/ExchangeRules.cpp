#include "player/ExchangeRules.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "media/ElementNames.h"
#include "net/Sockets.h"
#include "share/ShareService.h"

namespace {

// The dotted address a connected socket reaches: what the peer's answer will come from, also
// when the user typed a host name or an address in a form of its own ("127.1").
std::string connectedAddress(int handle) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? text : std::string();
}

}  // namespace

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

// Registered before the attempt, so that detach() can cut a host that drops the handshake.
void ExchangeLink::trackClient(ExchangeLink& link, TCustomIpClient& client, bool& cut) {
    client.OnCreateHandle = [&link, &cut](TBaseSocket& socket) {
        if (!link.track(socket.SocketHandle())) {
            cut = true;
            ::shutdown(socket.SocketHandle(), SHUT_RDWR);
        }
    };
}

void ExchangeLink::startRequest(const std::string& host, std::chrono::milliseconds budget) {
    try {
        std::thread([link = shared_from_this(), host, budget] {
            link->sendRequest(host, budget);
        }).detach();
    } catch (const std::system_error&) {
        sendRequest(host, budget);  // no thread to be had: the caller waits, as it did before
    }
}

void ExchangeLink::sendRequest(const std::string& host, std::chrono::milliseconds budget) {
    TTcpClient client;
    client.SetRemoteHost(host);
    client.SetRemotePort("8888");
    bool cut = false;
    trackClient(*this, client, cut);
    client.SetConnectTimeout(budget);
    // Opening makes one attempt and Connect another; the look-up and both together take one
    // budget at most, also on a silent name server or a host that drops the handshake.
    client.SetConnectDeadline(std::chrono::steady_clock::now() + budget);
    client.SetActive(true);
    // A host that cannot be reached gives no answer, as designed: nothing is shown.
    if (client.Connect() && !cut) {
        // The answer can come back before the write returns, so the request is pending first.
        const std::string asked = connectedAddress(client.SocketHandle());
        requestSent(asked);
        if (client.WriteLine(kRequestLine, "\r\n") < 0) requestWithdrawn(asked);
    }
    if (client.Active()) untrack(client.SocketHandle());
    client.Disconnect();
}

void ExchangeLink::sendAnswer(const std::string& peer, const std::string& line,
                              std::chrono::milliseconds budget) {
    TTcpClient client;
    client.SetRemoteHost(peer);
    client.SetRemotePort("8889");
    bool cut = false;
    trackClient(*this, client, cut);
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
