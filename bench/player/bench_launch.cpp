// Runs one program the way a user would and measures it from outside, so that the player and the
// mpv command-line player are measured by the same code.
//
//   bench_launch run LIMIT_S -- PROGRAM ARGS...
//       Runs PROGRAM until it ends or LIMIT_S seconds have passed (then SIGTERM). Prints
//       "cpu_s rss_kb wall_s ended", from the child's own rusage (wait4).
//   bench_launch first-audio WAV LIMIT_S -- PROGRAM ARGS...
//       Runs PROGRAM, which writes its sound to the WAV file WAV, and prints the milliseconds
//       from the fork to the first byte of sound in that file (not its header); then ends it.
//   bench_launch gap RAW RATE
//       RAW is a mono s16le recording at RATE Hz of consecutive tracks. Prints the longest run of
//       silence between the first and the last sound, in milliseconds, and the seconds of sound.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

pid_t spawn(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that an end reaches helpers it may have started.
        setpgid(0, 0);
        execvp(argv[0], argv);
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

// Waits for the child up to `deadline`; true with its status and rusage when it has ended.
bool reap(pid_t pid, Clock::time_point deadline, int& status, rusage& usage) {
    for (;;) {
        const pid_t got = wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        usleep(20000);
    }
}

// Ends the child politely, then firmly; returns its rusage.
rusage finish(pid_t pid) {
    int status = 0;
    rusage usage{};
    kill(pid, SIGTERM);
    if (!reap(pid, Clock::now() + std::chrono::seconds(3), status, usage)) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    return usage;
}

double cpuSeconds(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

int run(double limit, char** argv) {
    const auto start = Clock::now();
    const pid_t pid = spawn(argv);
    if (pid < 0) return 1;
    int status = 0;
    rusage usage{};
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    const bool ended = reap(pid, deadline, status, usage);
    const double wall = secondsSince(start);
    if (!ended) usage = finish(pid);
    std::printf("%.3f %ld %.3f %s\n", cpuSeconds(usage), usage.ru_maxrss, wall,
                ended ? "self" : "limit");
    return ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 2 : 0;
}

// Where the sound starts in a WAV file: past the header of the "data" chunk; 0 while the
// header is not all there yet.
uint64_t soundOffset(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0) return 0;
    uint64_t offset = 12;
    for (;;) {
        char chunk[8];
        if (!in.read(chunk, 8)) return 0;
        uint32_t size;
        std::memcpy(&size, chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) return offset + 8;
        offset += 8 + size + (size & 1);
        in.seekg(static_cast<std::streamoff>(offset));
    }
}

bool hasSound(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    const uint64_t offset = soundOffset(path);
    return offset > 0 && static_cast<uint64_t>(st.st_size) > offset;
}

int firstAudio(const std::string& wav, double limit, char** argv) {
    unlink(wav.c_str());
    const std::string dir = wav.substr(0, wav.find_last_of('/') + 1);
    // Woken by every write into the folder, so the figure does not depend on a polling period
    // and the watcher takes no processor time from the program it watches.
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0 || inotify_add_watch(notify, dir.empty() ? "." : dir.c_str(),
                                        IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE) < 0) {
        std::perror("inotify");
        return 1;
    }
    const auto start = Clock::now();
    const pid_t pid = spawn(argv);
    if (pid < 0) return 1;
    double ms = -1;
    char events[4096];
    while (secondsSince(start) < limit) {
        pollfd p{notify, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            while (read(notify, events, sizeof events) > 0) {
            }
        }
        if (hasSound(wav)) {
            ms = secondsSince(start) * 1000;
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended without a sound
    }
    finish(pid);
    close(notify);
    if (ms < 0) {
        std::fprintf(stderr, "no sound in %s\n", wav.c_str());
        return 2;
    }
    std::printf("%.1f\n", ms);
    return 0;
}

int gap(const std::string& raw, double rate) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    // Silence is below -40 dBFS; a sine crosses zero for a sample or two, far shorter than the
    // 2 ms a run must last to count.
    constexpr int kThreshold = 328;
    const size_t minRun = static_cast<size_t>(rate * 0.002);
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) >= kThreshold) {
            if (first == samples.size()) first = i;
            last = i;
        }
    }
    if (first >= last) {
        std::fprintf(stderr, "no sound in %s\n", raw.c_str());
        return 2;
    }
    size_t longest = 0, run = 0;
    for (size_t i = first; i <= last; ++i) {
        if (std::abs(samples[i]) < kThreshold) {
            ++run;
        } else {
            if (run >= minRun) longest = std::max(longest, run);
            run = 0;
        }
    }
    std::printf("%.1f %.2f\n", longest * 1000.0 / rate, (last - first + 1) / rate);
    return 0;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s run LIMIT_S -- PROGRAM...\n"
                 "       %s first-audio WAV LIMIT_S -- PROGRAM...\n"
                 "       %s gap RAW RATE\n",
                 self, self, self);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(argv[0]);
    const std::string mode = argv[1];
    auto programAt = [&](int i) -> char** {
        return i < argc && std::strcmp(argv[i], "--") == 0 && i + 1 < argc ? argv + i + 1 : nullptr;
    };
    if (mode == "run" && argc > 3) {
        if (char** program = programAt(3)) return run(std::atof(argv[2]), program);
    } else if (mode == "first-audio" && argc > 4) {
        if (char** program = programAt(4)) return firstAudio(argv[2], std::atof(argv[3]), program);
    } else if (mode == "gap" && argc == 4) {
        return gap(argv[2], std::atof(argv[3]));
    }
    return usage(argv[0]);
}
