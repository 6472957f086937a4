// What a server shares with the threads it starts. The threads outlive a listening period (and,
// for a bounded while, the server itself), so they reach the server only through the hub, which
// refuses once the server is being destroyed.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "net/ScopeExit.h"
#include "net/Sockets.h"

namespace sockets_detail {

// The listening handle of one listening period. Closing the server only shuts it down (which
// wakes every thread waiting on it); the handle itself is closed when the last thread using it
// has ended, so that its number cannot be reused under a thread still in accept().
struct Listener {
    explicit Listener(int handle) : fd(handle) {}
    ~Listener() { ::close(fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    const int fd;
};

struct ServerHub {
    std::mutex m;
    // Notified whenever a thread parks, takes a connection, ends, or finishes serving.
    std::condition_variable changed;
    TCustomTcpServer* server = nullptr;  // null once the server is being destroyed
    bool dying = false;
    int serving = 0;  // threads inside a call on the server (accept and OnAccept, hooks)
    int threads = 0;  // started accept and connection threads that have not ended
    std::vector<TServerSocketThread*> acceptThreads;
    std::vector<AcceptedClient*> connections;
    int maxPerHost = 0;               // 0: no limit
    int maxWaiting = 0;               // 0: no limit
    std::map<uint32_t, int> perHost;  // connections being served, by peer IPv4 address

    // Under the lock: connections being served that have not yet read a line.
    int WaitingLocked() const;
    // Under the lock: cuts the connection that has waited longest for its first line, if it has
    // waited at least `least`. false when there is none.
    bool CutLongestWaitingLocked(std::chrono::milliseconds least);

    // A thread is no longer inside a call on the server (see serving).
    void EndServing() {
        std::lock_guard<std::mutex> lock(m);
        --serving;
        changed.notify_all();
    }

    // Runs f(server) unless the server is going away; the server's destructor waits for it.
    template <class F>
    bool WithServer(F&& f) {
        TCustomTcpServer* target;
        {
            std::lock_guard<std::mutex> lock(m);
            if (!server) return false;
            target = server;
            ++serving;
        }
        ScopeExit done([this] { EndServing(); });
        f(*target);
        return true;
    }
};

// An accepted connection while its thread serves it. Registered with the hub from the moment it
// is accepted until its handle is released, so that the server's destruction can cut it and
// wake a handler blocked on a silent peer.
class AcceptedClient : public TCustomIpClient {
  public:
    using Clock = std::chrono::steady_clock;

    explicit AcceptedClient(std::shared_ptr<ServerHub> hub) : hub_(std::move(hub)) {}
    ~AcceptedClient() override {
        CloseQuietly();
        Untrack();
    }

    // Under the hub's lock.
    void TrackLocked(int handle) {
        tracked_ = handle;
        acceptedAt_ = Clock::now();
        hub_->connections.push_back(this);
        if (hub_->dying) CutLocked();
    }
    void CutLocked() { ::shutdown(tracked_, SHUT_RDWR); }
    // Under the hub's lock.
    bool WaitingForLineLocked() const { return tracked_ != INVALID_SOCKET && !lineRead_ && !cut_; }
    Clock::time_point AcceptedAtLocked() const { return acceptedAt_; }
    void CutForWaitingLocked() {
        cut_ = true;
        CutLocked();
    }

  protected:
    void NotifyLineRead() override {
        std::lock_guard<std::mutex> lock(hub_->m);
        lineRead_ = true;
    }
    int ReleaseHandle(int handle) override {
        Untrack();
        return TCustomIpClient::ReleaseHandle(handle);
    }

  private:
    void Untrack() {
        std::lock_guard<std::mutex> lock(hub_->m);
        auto& list = hub_->connections;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        tracked_ = INVALID_SOCKET;
    }

    std::shared_ptr<ServerHub> hub_;
    int tracked_ = INVALID_SOCKET;
    Clock::time_point acceptedAt_;
    bool lineRead_ = false;
    bool cut_ = false;
};

inline int ServerHub::WaitingLocked() const {
    return static_cast<int>(std::count_if(connections.begin(), connections.end(),
                                          [](auto* c) { return c->WaitingForLineLocked(); }));
}

inline bool ServerHub::CutLongestWaitingLocked(std::chrono::milliseconds least) {
    AcceptedClient* longest = nullptr;
    for (AcceptedClient* c : connections) {
        if (!c->WaitingForLineLocked()) continue;
        if (!longest || c->AcceptedAtLocked() < longest->AcceptedAtLocked()) longest = c;
    }
    if (!longest || AcceptedClient::Clock::now() - longest->AcceptedAtLocked() < least)
        return false;
    longest->CutForWaitingLocked();
    return true;
}

}  // namespace sockets_detail
