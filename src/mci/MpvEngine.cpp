#include "mci/MpvEngine.h"

#include <dlfcn.h>
#include <pulse/stream.h>

#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace mci {
namespace {

// Names from elsewhere must not make libmpv fetch, expand or load anything but the element.
constexpr std::pair<const char*, const char*> kOptions[] = {
    {"config", "no"},
    {"terminal", "no"},
    {"idle", "yes"},
    {"pause", "yes"},
    {"keep-open", "yes"},
    {"keep-open-pause", "yes"},
    {"ytdl", "no"},
    {"load-scripts", "no"},
    {"osc", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"access-references", "no"},
    {"ordered-chapters", "no"},
    {"stream-lavf-o", "protocol_whitelist=file"},
    {"cover-art-auto", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"autoload-files", "no"},
    {"resume-playback", "no"},
    {"save-position-on-quit", "no"},
    {"audio-display", "no"},
    {"prefetch-playlist", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-cursor", "no"},
    {"input-terminal", "no"},
    {"force-window", "no"},
    {"hr-seek", "yes"},
    // A cued element (MpvCue.cpp) plays on from the same output; a new output only where the
    // sound's format changes.
    {"gapless-audio", "weak"},
    // Buffers as a desktop player sizes them, never smaller than libmpv's own: smaller ones break
    // up on a sound server as soon as the machine is busy, and wake the output threads several
    // times as often. Half a second on the sound server (libmpv's default is a tenth) halves the
    // work of libmpv's output thread again. Pause and stop cork the stream, a seek flushes it, and
    // a change that must be heard at once drops the buffered sound (see MpvDevice::setAudio), so
    // the size is never heard as a delay.
    {"pulse-buffer", "500"},
    // (The size of the server's requests for sound is set at its connection: see the end of this
    // file.)
    // A local file is read ahead in bursts: without a cache libmpv's demuxer refills its one
    // second of packets each time the decoder takes one, so its thread and the decoder's wake
    // some fifty times a second each, which costs more than the decoding on a sound server that
    // asks for sound every 20 ms (PipeWire, a PulseAudio sink without rewinds). With the cache,
    // reading stops at 20 s ahead and starts again below 10 s. Its memory stays bounded well
    // under libmpv's defaults (150 MiB ahead, 50 MiB behind).
    {"cache", "yes"},
    {"demuxer-readahead-secs", "20"},
    {"demuxer-hysteresis-secs", "10"},
    {"demuxer-max-bytes", "16MiB"},
    {"demuxer-max-back-bytes", "2MiB"},
    {"title", "${media-title}"},
    // The mixer lists the stream by this name and uses it as the stream's icon name.
    {"audio-client-name", "vuro"},
};

// What the desktop's mixer shows for the player's streams. libmpv names the sound-server client
// and the stream's icon after audio-client-name and offers no option for the other properties,
// so they go to libpulse (which pipewire-pulse's clients use too) through its override
// variable, read when each connection to the server is made. A value the user set wins.
void nameStreamsForTheMixer() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string props =
            "application.name='VURO媒体播放器' application.icon_name=vuro media.role=music";
        if (const char* own = std::getenv("PULSE_PROP_OVERRIDE"); own && *own)
            props += std::string(" ") + own;
        ::setenv("PULSE_PROP_OVERRIDE", props.c_str(), 1);
    });
}

void setAudioOutput(mpv_handle* ctx) {
    const char* env = std::getenv("VURO_MCI_AO");
    const std::string_view ao = env ? env : "";
    if (ao.starts_with("pcm:")) {
        mpv_set_option_string(ctx, "ao", "pcm");
        mpv_set_option_string(ctx, "ao-pcm-file", std::string(ao.substr(4)).c_str());
        mpv_set_option_string(ctx, "ao-pcm-waveheader", "yes");
    } else if (!ao.empty()) {
        mpv_set_option_string(ctx, "ao", env);
    } else {
        // The desktop's sound server, a card without one, else silence in real time.
        mpv_set_option_string(ctx, "ao", "pulse,alsa,null");
    }
}

std::mutex retiredLock;
std::condition_variable retiredChanged;
int retiredCount = 0;

}  // namespace

mpv_handle* createEngine(const std::string& title, bool silent) {
    // libmpv reads and writes numbers with the C locale; Qt may have set another.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* ctx = mpv_create();
    if (!ctx) return nullptr;
    for (const auto& [name, value] : kOptions) mpv_set_option_string(ctx, name, value);
    nameStreamsForTheMixer();
    if (silent) {
        mpv_set_option_string(ctx, "ao", "null");
        mpv_set_option_string(ctx, "vo", "null");
    } else {
        setAudioOutput(ctx);
        if (const char* vo = std::getenv("VURO_MCI_VO"); vo && *vo) {
            mpv_set_option_string(ctx, "vo", vo);
        }
    }
    mpv_set_option_string(ctx, "force-media-title", title.c_str());
    if (mpv_initialize(ctx) < 0) {
        mpv_terminate_destroy(ctx);
        return nullptr;
    }
    return ctx;
}

bool outputIsFile() {
    const char* env = std::getenv("VURO_MCI_AO");
    return env && std::string_view(env).starts_with("pcm:");
}

void retireEngine(mpv_handle* ctx, std::shared_ptr<ElementStreams> streams, bool wait,
                  std::chrono::milliseconds limit) {
    if (!ctx) return;
    mpv_set_wakeup_callback(ctx, nullptr, nullptr);
    // Silent at once, though closing the output may take the engine a while longer.
    int yes = 1;
    mpv_set_property_async(ctx, 0, "pause", MPV_FORMAT_FLAG, &yes);
    if (streams) streams->cancelAll();
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard guard(retiredLock);
        ++retiredCount;
    }
    std::thread([ctx, streams, done] {
        mpv_terminate_destroy(ctx);
        std::lock_guard guard(retiredLock);
        *done = true;
        --retiredCount;
        retiredChanged.notify_all();
    }).detach();
    if (!wait) return;
    std::unique_lock guard(retiredLock);
    retiredChanged.wait_for(guard, limit, [&] { return *done; });
}

namespace {

constexpr auto kCheckLimit = std::chrono::seconds(8);

bool playsAsSound(mpv_handle* ctx) {
    int64_t count = 0, audio = 0, video = 0;
    mpv_get_property(ctx, "playlist-count", MPV_FORMAT_INT64, &count);
    mpv_get_property(ctx, "current-tracks/audio/id", MPV_FORMAT_INT64, &audio);
    mpv_get_property(ctx, "current-tracks/video/id", MPV_FORMAT_INT64, &video);
    int albumArt = 0;
    mpv_get_property(ctx, "current-tracks/video/albumart", MPV_FORMAT_FLAG, &albumArt);
    return count == 1 && audio > 0 && (video <= 0 || albumArt);
}

bool checkOnThisThread(const std::shared_ptr<StreamSource>& source) {
    mpv_handle* ctx = createEngine("", true);
    if (!ctx) return false;
    ElementStreams streams;
    streams.add(source);
    bool playable = false;
    const char* load[] = {"loadfile", source->uri().c_str(), nullptr};
    if (addElementStreams(ctx, &streams) >= 0 && mpv_command(ctx, load) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + kCheckLimit;
        for (bool loaded = false; !source->cancelled();) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) break;
            const mpv_event* event =
                mpv_wait_event(ctx, std::chrono::duration<double>(left).count());
            if (event->event_id == MPV_EVENT_FILE_LOADED) loaded = true;
            if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN) {
                break;
            }
            if (loaded && event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
                playable = playsAsSound(ctx);
                break;
            }
        }
    }
    mpv_terminate_destroy(ctx);
    return playable;
}

}  // namespace

std::future<bool> checkPlayableSound(std::shared_ptr<StreamSource> source,
                                     std::function<void()> done) {
    {
        std::lock_guard guard(retiredLock);
        ++retiredCount;
    }
    // A thread of its own rather than std::async, whose future would make whoever drops it wait.
    std::promise<bool> promise;
    std::future<bool> answer = promise.get_future();
    std::thread([source, done = std::move(done), promise = std::move(promise)]() mutable {
        promise.set_value(checkOnThisThread(source));
        if (done && !source->cancelled()) done();
        std::lock_guard guard(retiredLock);
        --retiredCount;
        retiredChanged.notify_all();
    }).detach();
    return answer;
}

void waitForRetiredEngines(std::chrono::milliseconds limit) {
    std::unique_lock guard(retiredLock);
    retiredChanged.wait_for(guard, limit, [] { return retiredCount == 0; });
}

}  // namespace mci

// libmpv's PulseAudio output gives the stream its buffer length (pulse-buffer) but leaves the
// size of the server's requests for more sound (minreq) to the server, which then asks every
// 20 ms, whatever the buffer (PulseAudio's default, and pipewire-pulse's): each request wakes
// libpulse's main loop, libmpv's output thread and, as that thread takes from its queue,
// libmpv's core. That chain is most of a playing player's processor time on a sink without
// rewinds and on PipeWire. libmpv has no option for it, so the program carries its own definition
// of libpulse's connect of a playback stream, which the dynamic linker finds before libpulse's
// (the program's symbols come first; the link exports it, see CMakeLists.txt): it asks for sound
// in requests of two fifths of the buffer (200 ms of the 500) and lets libpulse connect. The
// server still keeps the rest (300 ms) queued at every request, and pause, stop, seek and a
// channel change act on the stream as before (cork, flush), so they are as quick; PipeWire's
// graph keeps its own pace. A stream whose requests were chosen by its maker is left alone.
extern "C" int pa_stream_connect_playback(pa_stream* stream, const char* device,
                                          const pa_buffer_attr* attr, pa_stream_flags_t flags,
                                          const pa_cvolume* volume, pa_stream* syncWith) {
    using Connect = int (*)(pa_stream*, const char*, const pa_buffer_attr*, pa_stream_flags_t,
                            const pa_cvolume*, pa_stream*);
    static const auto connect =
        reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "pa_stream_connect_playback"));
    if (!connect) return -PA_ERR_NOTSUPPORTED;  // no libpulse: nobody could have asked
    constexpr uint32_t kServerChooses = UINT32_MAX;
    pa_buffer_attr larger;
    if (attr && attr->minreq == kServerChooses && attr->tlength != kServerChooses) {
        larger = *attr;
        // The servers round it to whole frames.
        larger.minreq = attr->tlength / 5 * 2;
        attr = &larger;
    }
    return connect(stream, device, attr, flags, volume, syncWith);
}
