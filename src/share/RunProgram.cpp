/*
 * Spawns the helper with its output and error on two pipes, then reads both with poll until each
 * ends or the deadline passes, and then waits for the child with waitpid until that same deadline.
 * A child still running at the deadline is killed and waited for. Each captured stream is capped,
 * and reading goes on past the cap so the child never blocks on a full pipe.
 */
#include "share/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// Per-stream cap; bytes past it are read and dropped.
constexpr size_t kMaxCaptured = 64 * 1024;

using Clock = std::chrono::steady_clock;

// Floored at zero because a negative poll timeout would wait forever; a passed deadline gives 0,
// so poll returns at once.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Closes its descriptor on destruction, so every early return in runProgram closes the pipe ends
// opened so far; get() returns a reference so pipe2's numbers can be stored into it.
class Fd {
  public:
    Fd() = default;
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int& get() { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// Reads both pipes until each reaches its end or the deadline passes.
void drain(int outFd, int errFd, ProgramResult& r, Clock::time_point deadline) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        int n = poll(fds, 2, msLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the deadline passed; the Fd owners close the pipes.
        if (n <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // End of file or a read error: poll skips a negative fd, so this pipe is dropped from
            // the loop.
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& sink = *sinks[i];
            // With 65,000 bytes already kept and 4096 read, only 536 are appended; a full sink
            // appends nothing.
            sink.append(buffer, std::min(static_cast<size_t>(got), kMaxCaptured - sink.size()));
        }
    }
}

// Waits for the child until the deadline; false if it is still running then.
bool reap(pid_t pid, int& status, Clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;  // nothing left to wait for
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        // Sleeps of 1, 2, 4, 8 and 16 ms, then 20 ms each.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    ProgramResult r;
    if (argv.empty()) return r;
    const auto deadline = Clock::now() + limit;

    int outPipe[2], errPipe[2];
    // The ends stay out of the child; dup2 onto 1 and 2 gives copies without the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return r;
    Fd outRead, outWrite, errRead, errWrite;
    outRead.get() = outPipe[0];
    outWrite.get() = outPipe[1];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return r;
    errRead.get() = errPipe[0];
    errWrite.get() = errPipe[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input from /dev/null, so a helper asking for input reads end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
    // The caller's sockets and files (a listening port, an open media file) stay with the caller.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // A player ignores SIGPIPE for its sockets; the helper should get the usual behaviour.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return r;
    r.started = true;
    // The write ends must close here, or the pipes never reach end of file and drain waits out the
    // whole limit.
    outWrite.reset();
    errWrite.reset();

    drain(outRead.get(), errRead.get(), r, deadline);
    int status = 0;
    if (!reap(pid, status, deadline)) {
        kill(pid, SIGKILL);
        // Collects the killed child so no zombie is left, retrying when a signal interrupts the
        // wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.timedOut = true;
        return r;
    }
    // A child ended by a signal keeps exitStatus at -1.
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    return r;
}
