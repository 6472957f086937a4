/*
 * Wraps one IPv4 stream socket handle: active_ tracks whether a handle exists, and while loading_
 * is set, activation is only stored until Loaded opens it. Calls route their results through
 * CheckResult, which reports SOCKET_ERROR to OnError with errno and still returns it to the
 * caller. Reads and writes retry on EINTR and keep byte counters that Open and AdoptHandle reset.
 * ReadLine waits against one deadline from LineTimeout, peeking to find the delimiter and
 * consuming through the shared line reader.
 */
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "net/LineReader.h"
#include "net/Sockets.h"

using Clock = std::chrono::steady_clock;

namespace {

// Repeats the call while it fails with EINTR; any other result, including other errors, is
// returned.
template <class Call>
int RetryInterrupted(Call&& call) {
    int r;
    do r = call();
    while (r == -1 && errno == EINTR);
    return r;
}

// Waits until the handle is readable or the deadline passes; false (errno ETIMEDOUT) then.
bool WaitReadable(int handle, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so a fraction of a millisecond still left means waiting instead of timing
        // out early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p{handle, POLLIN, 0};
        // Caps the wait to fit poll's int timeout; the loop recomputes what is left after each
        // wake.
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (r > 0) return true;
        // EINTR and a poll timeout both loop back, so the deadline check above decides the
        // ETIMEDOUT result.
        if (r < 0 && errno != EINTR) return false;
    }
}

}  // namespace

TBaseSocket::TBaseSocket() = default;

TBaseSocket::~TBaseSocket() { CloseQuietly(); }

// Swallows any exception from Close, including one thrown by an OnError or OnDestroyHandle
// handler.
void TBaseSocket::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
    }
}

void TBaseSocket::BeginLoading() { loading_ = true; }

// A stored activation is replayed, and active_ is reset first because Open returns early when it
// is already set.
void TBaseSocket::Loaded() {
    loading_ = false;
    if (active_) {
        active_ = false;
        Open();
    }
}

void TBaseSocket::SetActive(bool value) {
    if (value == active_) return;
    if (loading_) {
        active_ = value;
    } else if (value) {
        Open();
    } else {
        Close();
    }
}

// Changing the mode closes an open socket so the next Open applies it; during loading the value is
// only stored.
void TBaseSocket::SetBlockMode(TSocketBlockMode value) {
    if (value == blockMode_) return;
    if (!loading_) Close();
    blockMode_ = value;
}

std::chrono::milliseconds TBaseSocket::LineTimeout() const {
    return std::chrono::milliseconds(lineTimeoutMs_.load());
}

void TBaseSocket::SetLineTimeout(std::chrono::milliseconds timeout) {
    lineTimeoutMs_ = timeout.count();
}

void TBaseSocket::Open() {
    if (active_) return;
    // Close-on-exec: a helper program the player starts must not inherit (and keep) a port.
    socketHandle_ = CheckResult(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A failed socket() has already been reported through CheckResult, and the object stays
    // inactive.
    active_ = socketHandle_ != INVALID_SOCKET;
    if (!active_) return;
    if (blockMode_ == TSocketBlockMode::bmNonBlocking) {
        const int flags = ::fcntl(socketHandle_, F_GETFL);
        // If either fcntl fails, the error is reported but the socket stays open in blocking mode.
        CheckResult(flags == -1 ? -1 : ::fcntl(socketHandle_, F_SETFL, flags | O_NONBLOCK));
    }
    receivedCount_ = 0;
    sentCount_ = 0;
    NotifyHandleCreated();
}

// State is cleared before the handle is released, so a failing close still leaves the object
// inactive when OnError sees it.
void TBaseSocket::Close() {
    if (!active_) return;
    const int handle = socketHandle_;
    socketHandle_ = INVALID_SOCKET;
    active_ = false;
    CheckResult(ReleaseHandle(handle));
    NotifyHandleDestroyed();
}

int TBaseSocket::ReleaseHandle(int handle) { return ::close(handle); }

// Takes over an existing handle without creating one and without calling OnCreateHandle.
void TBaseSocket::AdoptHandle(int handle) {
    socketHandle_ = handle;
    active_ = true;
    receivedCount_ = 0;
    sentCount_ = 0;
}

int TBaseSocket::CheckResult(int result) {
    if (result == SOCKET_ERROR) ReportError();
    return result;
}

void TBaseSocket::ReportError() {
    const int code = errno;
    if (OnError) OnError(*this, code);
}

void TBaseSocket::NotifySent(const void* buffer, int& dataLen) {
    if (OnSend) OnSend(*this, buffer, dataLen);
}

void TBaseSocket::NotifyHandleCreated() {
    if (active_ && OnCreateHandle) OnCreateHandle(*this);
}

void TBaseSocket::NotifyHandleDestroyed() {
    if (OnDestroyHandle) OnDestroyHandle(*this);
}

// Peeked bytes are not counted in receivedCount_; only ReadBytes counts.
int TBaseSocket::PeekBytes(void* buffer, int count) {
    const int handle = socketHandle_;
    return CheckResult(RetryInterrupted(
        [&] { return static_cast<int>(::recv(handle, buffer, count, MSG_PEEK)); }));
}

int TBaseSocket::ReadBytes(void* buffer, int count, int flags) {
    const int handle = socketHandle_;
    int r = CheckResult(
        RetryInterrupted([&] { return static_cast<int>(::recv(handle, buffer, count, flags)); }));
    if (r != SOCKET_ERROR) receivedCount_ += r;
    return r;
}

int TBaseSocket::WriteBytes(const void* buffer, int count, int flags) {
    int dataLen = count;
    NotifySent(buffer, dataLen);
    // A handler may shorten what goes out, never lengthen it past the buffer.
    dataLen = std::clamp(dataLen, 0, std::max(count, 0));
    const int handle = socketHandle_;
    // MSG_NOSIGNAL: a peer that has gone must give an error, not end the program.
    const int r = CheckResult(RetryInterrupted(
        [&] { return static_cast<int>(::send(handle, buffer, dataLen, flags | MSG_NOSIGNAL)); }));
    if (r != SOCKET_ERROR) sentCount_ += r;
    return r;
}

int TBaseSocket::WriteLine(const std::string& text, const std::string& delimiter) {
    const std::string line = text + delimiter;
    return WriteBytes(line.data(), static_cast<int>(line.size()), 0);
}

std::string TBaseSocket::ReadLine(const std::string& delimiter) {
    const auto deadline = Clock::now() + LineTimeout();
    auto peek = [&](char* buffer, int count) {
        // An invalid handle skips the wait and lets the peek itself fail.
        if (socketHandle_ != INVALID_SOCKET && !WaitReadable(socketHandle_, deadline))
            return CheckResult(SOCKET_ERROR);
        return PeekBytes(buffer, count);
    };
    auto consume = [&](char* buffer, int count) { return ReadBytes(buffer, count, 0); };
    std::string line;
    const auto end = sockets_detail::ReadLineFrom(peek, consume, delimiter, line);
    // Only a line ended by the delimiter is returned; any other end (peer closed, error, timeout)
    // gives an empty string and lineComplete_ false.
    lineComplete_ = end == sockets_detail::LineEnd::Delimiter;
    if (!lineComplete_) line.clear();
    NotifyLineRead();
    return line;
}

// Hook run after each ReadLine; empty here.
void TBaseSocket::NotifyLineRead() {}

bool TBaseSocket::WaitSocket(bool* readReady, bool* writeReady, bool* exceptFlag,
                             int milliseconds) {
    // Inactive: returns false at once and leaves the out flags untouched. A negative timeout waits
    // indefinitely, and an exception from the error handler is swallowed, making ready false.
    if (!active_) return false;
    pollfd p{socketHandle_, 0, 0};
    if (readReady) p.events |= POLLIN;
    if (writeReady) p.events |= POLLOUT;
    if (exceptFlag) p.events |= POLLPRI;
    bool ready = false;
    try {
        ready = CheckResult(RetryInterrupted(
                    [&] { return ::poll(&p, 1, milliseconds < 0 ? -1 : milliseconds); })) > 0;
    } catch (...) {
        ready = false;
    }
    // As select() reports them: a hung-up or failed socket reads as readable (the read tells why).
    if (readReady) *readReady = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if (writeReady) *writeReady = (p.revents & (POLLOUT | POLLERR)) != 0;
    if (exceptFlag) *exceptFlag = (p.revents & POLLPRI) != 0;
    return ready;
}
