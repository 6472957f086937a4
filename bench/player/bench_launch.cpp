// Runs one program the way a user would and measures it from outside, so that the player and the
// mpv command-line player are measured by the same code.
//
//   bench_launch run LIMIT_S -- PROGRAM ARGS...
//       Runs PROGRAM until it ends or LIMIT_S seconds have passed (then SIGTERM). Prints
//       "cpu_s rss_kb wall_s ended", from the child's own rusage (wait4).
//   bench_launch first-audio WAV LIMIT_S -- PROGRAM ARGS...
//       Runs PROGRAM, which writes its sound to the WAV file WAV, and prints the milliseconds
//       from the fork to the first byte of sound in that file (not its header); then ends it.
//   bench_launch gap RAW RATE [JOIN_S...]
//       RAW is a mono s16le recording at RATE Hz of consecutive tracks. Prints the longest run of
//       silence between the first and the last sound, in milliseconds, the seconds of sound, and
//       the dropouts: the runs of silence of 5 ms or more between the first and the last sound;
//       then, for each JOIN_S (seconds after the first sound where one track gives way to the
//       next), the longest silence within 0.3 s of it.
//   bench_launch threads PID SECONDS
//       The processor time of the running process PID over the next SECONDS, per second, in
//       milliseconds: "total main core ao demux pulse other", from /proc/PID/stat and each
//       thread's /proc/PID/task/TID/stat and comm. main is the first thread (the GUI thread of
//       the player and Audacious, the core of the mpv command-line player); core, ao and demux
//       are libmpv's threads; pulse is libpulse's threaded main loops (threaded-ml).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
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

// With $VURO_START_TRACE, "STEP NANOSECONDS" (steady clock) is appended to that file, beside
// the steps the player notes there (bench/player/start_trace.cpp).
void noteStep(const char* step, Clock::time_point at) {
    const char* path = std::getenv("VURO_START_TRACE");
    if (!path) return;
    std::ofstream(path, std::ios::app)
        << step << ' '
        << std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count()
        << '\n';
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
    noteStep("fork", start);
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
            noteStep("sound", Clock::now());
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

// The longest silence (ms) within 0.3 s of `at` seconds after the first sound.
double silenceNear(const std::vector<int16_t>& samples, size_t first, double rate, double at,
                   int threshold) {
    const size_t from = first + static_cast<size_t>(std::max(0.0, at - 0.3) * rate);
    const size_t to = std::min(samples.size(), first + static_cast<size_t>((at + 0.3) * rate));
    size_t longest = 0, run = 0;
    for (size_t i = from; i < to; ++i) {
        run = std::abs(samples[i]) < threshold ? run + 1 : 0;
        // A sine crosses zero for a sample or two: shorter runs are no silence.
        if (run > 2) longest = std::max(longest, run);
    }
    return longest * 1000.0 / rate;
}

int gap(const std::string& raw, double rate, const std::vector<double>& joins) {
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
    const size_t dropoutRun = static_cast<size_t>(rate * 0.005);
    size_t longest = 0, run = 0, dropouts = 0;
    for (size_t i = first; i <= last; ++i) {
        if (std::abs(samples[i]) < kThreshold) {
            ++run;
        } else {
            if (run >= minRun) longest = std::max(longest, run);
            if (run >= dropoutRun) ++dropouts;
            run = 0;
        }
    }
    std::printf("%.1f %.2f %zu", longest * 1000.0 / rate, (last - first + 1) / rate, dropouts);
    for (double at : joins) std::printf(" %.1f", silenceNear(samples, first, rate, at, kThreshold));
    std::printf("\n");
    return 0;
}

// utime + stime in clock ticks from a stat file, and the name from the comm file beside it.
long statTicks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');  // the name in parentheses may hold spaces
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {  // field 3 is the state
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

enum Part { kMain, kCore, kAo, kDemux, kPulse, kParts };

Part partOf(long pid, long tid, const std::string& name) {
    if (tid == pid) return kMain;
    if (name.find("core") != std::string::npos) return kCore;
    if (name == "mpv/ao") return kAo;
    if (name == "mpv/demux") return kDemux;
    if (name == "threaded-ml") return kPulse;
    return kParts;
}

struct Sample {
    long total = -1;
    std::map<long, std::pair<Part, long>> threads;  // tid -> part, ticks
};

Sample sample(long pid) {
    Sample out;
    const std::string dir = "/proc/" + std::to_string(pid);
    out.total = statTicks(dir + "/stat");
    DIR* tasks = opendir((dir + "/task").c_str());
    if (!tasks) return out;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const long tid = std::atol(entry->d_name);
        const std::string task = dir + "/task/" + entry->d_name;
        std::ifstream commFile(task + "/comm");
        std::string name;
        std::getline(commFile, name);
        const long ticks = statTicks(task + "/stat");
        if (ticks >= 0) out.threads[tid] = {partOf(pid, tid, name), ticks};
    }
    closedir(tasks);
    return out;
}

int threads(long pid, double seconds) {
    const Sample before = sample(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Sample after = sample(pid);
    const double wall = secondsSince(start);
    if (before.total < 0 || after.total < 0) {
        std::fprintf(stderr, "process %ld is gone\n", pid);
        return 2;
    }
    // Threads that ended in between count in the total only (as "other").
    std::array<long, kParts + 1> parts{};
    for (const auto& [tid, part] : after.threads) {
        const auto old = before.threads.find(tid);
        parts[part.first] += part.second - (old == before.threads.end() ? 0 : old->second.second);
    }
    const long total = after.total - before.total;
    long named = 0;
    for (int i = 0; i < kParts; ++i) named += parts[i];
    // The threads are read a moment after the process; a tick of difference is no negative time.
    parts[kParts] = std::max(0L, total - named);
    const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("%.2f", total * msPerTick / wall);
    for (long ticks : parts) std::printf(" %.2f", ticks * msPerTick / wall);
    std::printf("\n");
    return 0;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s run LIMIT_S -- PROGRAM...\n"
                 "       %s first-audio WAV LIMIT_S -- PROGRAM...\n"
                 "       %s gap RAW RATE [JOIN_S...]\n"
                 "       %s threads PID SECONDS\n",
                 self, self, self, self);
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
    } else if (mode == "gap" && argc >= 4) {
        std::vector<double> joins;
        for (int i = 4; i < argc; ++i) joins.push_back(std::atof(argv[i]));
        return gap(argv[2], std::atof(argv[3]), joins);
    } else if (mode == "threads" && argc == 4) {
        return threads(std::atol(argv[2]), std::atof(argv[3]));
    }
    return usage(argv[0]);
}
