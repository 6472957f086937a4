// A library preloaded into the player (LD_PRELOAD) by `bench/run.sh` to split its start into
// steps: it notes, once each, when the program image is loaded, the window is mapped, libmpv's
// handle is made and initialized, the file is loaded, the open is done, the GUI thread first
// touches the engine after it, and the play begins. Each note is "STEP NANOSECONDS" on
// CLOCK_MONOTONIC, appended to the file $VURO_START_TRACE, the clock that `bench_launch
// first-audio` also notes the fork and the first sound on. The calls go on to the real
// functions unchanged.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace {

std::atomic<bool> openDone{false};

void note(const char* step) {
    static std::mutex lock;
    static std::set<std::string> noted;
    static const int fd = [] {
        const char* path = std::getenv("VURO_START_TRACE");
        return path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    }();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::lock_guard guard(lock);
    if (fd < 0 || !noted.insert(step).second) return;
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", step,
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (write(fd, line, static_cast<size_t>(n)) != n) return;
}

bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

template <typename Fn>
Fn real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void loaded() {
    char exe[256] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
    const char* base = std::strrchr(exe, '/');
    note((std::string("loaded:") + (base ? base + 1 : exe)).c_str());
}

}  // namespace

extern "C" {

struct xcb_void_cookie_t {
    unsigned int sequence;
};
struct xcb_connection_t;
struct mpv_handle;

xcb_void_cookie_t xcb_map_window(xcb_connection_t* c, uint32_t window) {
    note("window");
    static const auto fn =
        real<xcb_void_cookie_t (*)(xcb_connection_t*, uint32_t)>("xcb_map_window");
    return fn(c, window);
}

mpv_handle* mpv_create() {
    note("mpv_create");
    static const auto fn = real<mpv_handle* (*)()>("mpv_create");
    return fn();
}

int mpv_initialize(mpv_handle* ctx) {
    static const auto fn = real<int (*)(mpv_handle*)>("mpv_initialize");
    const int result = fn(ctx);
    note("mpv_initialized");
    return result;
}

int mpv_command(mpv_handle* ctx, const char** args) {
    if (args && args[0] && std::strcmp(args[0], "loadfile") == 0) note("loadfile");
    static const auto fn = real<int (*)(mpv_handle*, const char**)>("mpv_command");
    return fn(ctx, args);
}

void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void*), void* d) {
    if (cb) {
        note("open_done");
        openDone = true;
    }
    static const auto fn =
        real<void (*)(mpv_handle*, void (*)(void*), void*)>("mpv_set_wakeup_callback");
    fn(ctx, cb, d);
}

int mpv_get_property(mpv_handle* ctx, const char* name, int format, void* data) {
    if (openDone && onMainThread()) note("landed");
    static const auto fn = real<int (*)(mpv_handle*, const char*, int, void*)>("mpv_get_property");
    return fn(ctx, name, format, data);
}

int mpv_set_property(mpv_handle* ctx, const char* name, int format, void* data) {
    if (openDone && onMainThread()) note("landed");
    if (std::strcmp(name, "pause") == 0 && data && *static_cast<int*>(data) == 0) note("play");
    static const auto fn = real<int (*)(mpv_handle*, const char*, int, void*)>("mpv_set_property");
    return fn(ctx, name, format, data);
}

}  // extern "C"
