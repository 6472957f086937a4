#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

#include "net/ServerHub.h"
#include "net/Sockets.h"

using sockets_detail::AcceptedClient;
using sockets_detail::Listener;
using sockets_detail::ServerHub;

namespace {

// A woken connection thread normally takes its connection within microseconds; this only bounds
// the wait should the connection vanish before it does.
constexpr auto kHandOverWait = std::chrono::milliseconds(200);

// How long a connection may wait for its first line before another may take its place: a peer
// that sends its line as it connects has sent it long before.
constexpr auto kLeastLineWait = std::chrono::milliseconds(50);

thread_local TServerSocketThread* currentAcceptThread = nullptr;

}  // namespace

// ---- accept thread -------------------------------------------------------------------------

namespace {

// Starts a thread of the pool, with the hub locked; a thread that cannot be made leaves the
// object as it was, still suspended.
template <class Run>
bool launchLocked(ServerHub& hub, bool& started, bool& suspended, Run run) {
    started = true;
    suspended = false;
    ++hub.threads;
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::exception&) {
        started = false;
        suspended = true;
        --hub.threads;
        return false;
    }
    return true;
}

}  // namespace

TServerSocketThread::TServerSocketThread(std::shared_ptr<ServerHub> hub,
                                         std::shared_ptr<Listener> listener)
    : hub_(std::move(hub)), listener_(std::move(listener)) {
    std::lock_guard<std::mutex> lock(hub_->m);
    hub_->acceptThreads.push_back(this);
}

TServerSocketThread::~TServerSocketThread() {
    std::lock_guard<std::mutex> lock(hub_->m);
    auto& list = hub_->acceptThreads;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool TServerSocketThread::Terminated() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return terminated_;
}

void TServerSocketThread::Terminate() {
    std::lock_guard<std::mutex> lock(hub_->m);
    terminated_ = true;
    hub_->changed.notify_all();
}

bool TServerSocketThread::Suspended() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return suspended_;
}

bool TServerSocketThread::Resume() {
    std::lock_guard<std::mutex> lock(hub_->m);
    if (started_) return true;
    return launchLocked(*hub_, started_, suspended_, [this] { Run(); });
}

int TServerSocketThread::PoolCount() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return static_cast<int>(pool_.size());
}

int TServerSocketThread::ParkedCount() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return static_cast<int>(std::count_if(pool_.begin(), pool_.end(), [](auto* thread) {
        return thread->started_ && thread->suspended_;
    }));
}

TClientSocketThread* TServerSocketThread::CreateClientThread() {
    return new TClientSocketThread(*this);
}

TServerSocketThread* TServerSocketThread::Current() { return currentAcceptThread; }

void TServerSocketThread::Run() {
    const std::shared_ptr<ServerHub> hub = hub_;
    currentAcceptThread = this;
    try {
        Execute();
    } catch (...) {
    }
    EndThread();
}

void TServerSocketThread::Execute() {
    std::unique_lock<std::mutex> lock(hub_->m);
    while (!terminated_ && hub_->server) {
        lock.unlock();
        const bool ready = WaitForClient();
        lock.lock();
        if (!ready || terminated_ || !hub_->server) continue;

        // A new connection must not wait behind silent ones: the longest waiting goes.
        if (hub_->maxWaiting > 0 && hub_->WaitingLocked() >= hub_->maxWaiting)
            hub_->CutLongestWaitingLocked(kLeastLineWait);
        TClientSocketThread* thread = FindParked();
        if (!thread && pool_.size() < static_cast<size_t>(ThreadCacheSize)) {
            lock.unlock();
            TClientSocketThread* supplied = nullptr;
            try {
                hub_->WithServer([&](TCustomTcpServer& server) { server.GetThread(supplied); });
            } catch (...) {
                supplied = nullptr;
            }
            lock.lock();
            // Only a fresh thread of this accept thread may join its pool.
            if (supplied && (supplied->acceptThread_ != this || supplied->started_))
                supplied = nullptr;
            thread = supplied ? supplied : CreateClientThread();
            pool_.push_back(thread);
            if (terminated_) continue;
        }
        if (thread) {
            HandOver(thread, lock);
        } else {
            // All threads busy: the connection waits in the listen queue until one parks.
            // Waiting here, rather than polling again, keeps this thread off the processor.
            const auto threadFree = [&] {
                return terminated_ || !hub_->server || AnyParked() ||
                       pool_.size() < static_cast<size_t>(ThreadCacheSize);
            };
            if (hub_->maxWaiting <= 0) {
                hub_->changed.wait(lock, threadFree);
            } else if (!hub_->changed.wait_for(lock, kLeastLineWait, threadFree)) {
                // Busy with peers that have sent nothing: the one that waited longest goes.
                hub_->CutLongestWaitingLocked(kLeastLineWait);
            }
        }
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
}

// Wakes thread for the pending connection and waits until it has taken it: until then the
// listening socket stays readable, and looking again would wake a second thread for the same
// connection.
void TServerSocketThread::HandOver(TClientSocketThread* thread,
                                   std::unique_lock<std::mutex>& lock) {
    thread->handoff_ = true;
    ++handoffs_;
    if (!thread->ResumeLocked()) {
        thread->handoff_ = false;
        --handoffs_;
        pool_.erase(std::remove(pool_.begin(), pool_.end(), thread), pool_.end());
        delete thread;
        hub_->changed.wait_for(lock, kHandOverWait, [&] { return terminated_; });
        return;
    }
    hub_->changed.wait_for(lock, kHandOverWait, [&] { return terminated_ || handoffs_ == 0; });
}

bool TServerSocketThread::WaitForClient() {
    pollfd p{listener_->fd, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, -1);
    while (r == -1 && errno == EINTR);
    if (r == -1) {
        const int error = errno;
        hub_->WithServer([&](TCustomTcpServer& server) {
            errno = error;
            server.CheckResult(SOCKET_ERROR);
        });
        // Whatever made poll fail, do not spin on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    }
    return (p.revents & POLLPRI) == 0;
}

TClientSocketThread* TServerSocketThread::FindParked() {
    const int count = static_cast<int>(pool_.size());
    for (int step = 0; step < count; ++step) {
        index_ = (index_ + 1) % count;
        TClientSocketThread* thread = pool_[index_];
        if (thread->started_ && thread->suspended_) return thread;
    }
    return nullptr;
}

bool TServerSocketThread::AnyParked() const {
    return std::any_of(pool_.begin(), pool_.end(),
                       [](auto* thread) { return thread->started_ && thread->suspended_; });
}

void TServerSocketThread::EndThread() {
    const std::shared_ptr<ServerHub> hub = hub_;
    std::unique_lock<std::mutex> lock(hub->m);
    terminated_ = true;
    for (auto it = pool_.rbegin(); it != pool_.rend(); ++it) {
        TClientSocketThread* thread = *it;
        thread->terminated_ = true;
        if (thread->started_ && thread->suspended_) thread->ResumeLocked();
    }
    // Threads that never ran have nothing to end.
    for (auto it = pool_.begin(); it != pool_.end();) {
        if ((*it)->started_) {
            ++it;
        } else {
            delete *it;
            it = pool_.erase(it);
        }
    }
    hub->changed.wait(lock, [&] { return pool_.empty(); });
    --hub->threads;
    hub->changed.notify_all();
    lock.unlock();
    delete this;
}

// ---- connection thread ---------------------------------------------------------------------

TClientSocketThread::TClientSocketThread(TServerSocketThread& acceptThread)
    : acceptThread_(&acceptThread), hub_(acceptThread.hub_) {}

TClientSocketThread::~TClientSocketThread() = default;

bool TClientSocketThread::Suspended() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return suspended_;
}

bool TClientSocketThread::Terminated() const {
    std::lock_guard<std::mutex> lock(hub_->m);
    return terminated_;
}

bool TClientSocketThread::ResumeLocked() {
    if (started_) {
        suspended_ = false;
        wake_.notify_one();
        return true;
    }
    return launchLocked(*hub_, started_, suspended_, [this] { Run(); });
}

void TClientSocketThread::Run() {
    const std::shared_ptr<ServerHub> hub = hub_;
    try {
        Execute();
    } catch (...) {
        // An exception out of OnAccept ends this thread; its connection is already closed.
    }
    std::unique_lock<std::mutex> lock(hub->m);
    EndHandoffLocked();
    auto& pool = acceptThread_->pool_;
    pool.erase(std::remove(pool.begin(), pool.end(), this), pool.end());
    --hub->threads;
    hub->changed.notify_all();
    lock.unlock();
    delete this;
}

void TClientSocketThread::Execute() {
    std::unique_lock<std::mutex> lock(hub_->m);
    while (!terminated_) {
        lock.unlock();
        ServeOne();
        lock.lock();
        if (!terminated_) {
            suspended_ = true;
            hub_->changed.notify_all();
            wake_.wait(lock, [&] { return !suspended_ || terminated_; });
        }
    }
}

void TClientSocketThread::EndHandoffLocked() {
    if (!handoff_) return;
    handoff_ = false;
    --acceptThread_->handoffs_;
    hub_->changed.notify_all();
}

void TClientSocketThread::ServeOne() {
    TCustomTcpServer* server = nullptr;
    int listener = INVALID_SOCKET;
    {
        std::lock_guard<std::mutex> lock(hub_->m);
        if (acceptThread_->terminated_ || !hub_->server) {
            EndHandoffLocked();
            return;
        }
        server = hub_->server;
        listener = acceptThread_->listener_->fd;
        ++hub_->serving;
    }
    sockets_detail::ScopeExit served([hub = hub_.get()] { hub->EndServing(); });

    std::exception_ptr failure;
    {
        AcceptedClient client(hub_);
        clientSocket_ = &client;
        try {
            server->AcceptFrom(listener, client, [&](int accepted) {
                std::lock_guard<std::mutex> lock(hub_->m);
                EndHandoffLocked();
                if (accepted != INVALID_SOCKET) client.TrackLocked(accepted);
            });
        } catch (...) {
            failure = std::current_exception();
        }
        clientSocket_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}
