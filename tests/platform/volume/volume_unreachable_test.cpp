// Servers that are missing, stalled, restarted, or whose default sink changes. Each test points
// PULSE_SERVER at a socket of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "PulseCommands.h"
#include "platform/volume/PulseWaveOutVolume.h"
#include "platform/volume/VolumeMapping.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const PulseWaveOutVolume::Timing timing{250ms, 20ms, 40ms};

// Socket paths are short-lived and must stay under the 108 bytes of a socket address.
class ServerDir : public testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vuro-pulse-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        setenv("PULSE_SERVER", ("unix:" + (dir_ / "native").string()).c_str(), 1);
    }
    void TearDown() override {
        if (started_) stopServer();
        fs::remove_all(dir_);
    }
    void startServer() {
        runCommand(script("VURO_PULSE_START") + " " + dir_.string());
        started_ = true;
    }
    void stopServer() { runCommand(script("VURO_PULSE_STOP") + " " + dir_.string()); }
    static std::string script(const char* variable) {
        const char* path = std::getenv(variable);
        if (!path) throw std::runtime_error(std::string(variable) + " is not set");
        return path;
    }

    fs::path dir_;
    bool started_ = false;
};

Clock::duration timed(const std::function<void()>& call) {
    const auto start = Clock::now();
    call();
    return Clock::now() - start;
}

// Time for a loaded machine to come back to a call that has finished waiting.
constexpr auto slack = 500ms;

}  // namespace

using Unreachable = ServerDir;

TEST_F(Unreachable, NoServerReadsZeroAndWritesNothing) {
    PulseWaveOutVolume volume(timing);
    for (int i = 0; i < 3; ++i) {
        uint32_t value = 1;
        EXPECT_LT(timed([&] { value = volume.waveOutGetVolume(); }), timing.callBound + slack);
        EXPECT_EQ(value, 0u);
        EXPECT_LT(timed([&] { volume.waveOutSetVolume(0xFF00FF00); }), timing.callBound + slack);
    }
}

TEST_F(Unreachable, StalledServerCostsOneBoundThenNothing) {
    // Takes connections into its backlog and never answers.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir_ / "native").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 16), 0);

    PulseWaveOutVolume volume({250ms, 10s, 10s});
    uint32_t value = 1;
    const auto first = timed([&] { value = volume.waveOutGetVolume(); });
    EXPECT_EQ(value, 0u);
    EXPECT_GE(first, 250ms);
    EXPECT_LT(first, 250ms + slack);
    // Until the retry is due, neither a read nor a write waits on the server again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(timed([&] { value = volume.waveOutGetVolume(); }), 100ms);
        EXPECT_EQ(value, 0u);
        EXPECT_LT(timed([&] { volume.waveOutSetVolume(0x80008000); }), 100ms);
    }
    close(fd);
}

using ServerChanges = ServerDir;

TEST_F(ServerChanges, FollowsTheDefaultSinkToAMonoSink) {
    startServer();
    PulseWaveOutVolume volume(timing);
    volume.waveOutSetVolume(0x40003000);
    ASSERT_EQ(volume.waveOutGetVolume(), 0x40003000u);

    runCommand(
        "pactl load-module module-null-sink sink_name=mono_sink channels=1 "
        "channel_map=mono norewinds=1");
    runCommand("pactl set-sink-volume mono_sink " + std::to_string(paVolumeFromWave(0x2222)));
    runCommand("pactl set-default-sink mono_sink");
    // Both halves come from the one channel.
    EXPECT_EQ(readOnceChanged(volume, 0x22222222u), 0x22222222u);
    // A write sets it from the left half.
    volume.waveOutSetVolume(0x12348000);
    EXPECT_EQ(sinkVolume("mono_sink").at("mono"), paVolumeFromWave(0x8000));
    EXPECT_EQ(volume.waveOutGetVolume(), 0x80008000u);
    // The stereo sink was left alone.
    EXPECT_EQ(sinkVolume("test_sink").at("front-left"), paVolumeFromWave(0x3000));
}

// The volume bar polls every 400 ms; the server is asked again only when it announced a change.
// While the server cannot answer at all, a read still gives what it last told.
TEST_F(ServerChanges, ReadsWhatTheServerLastToldWithoutAskingAgain) {
    startServer();
    PulseWaveOutVolume volume(timing);
    volume.waveOutSetVolume(0x45004500);
    // By the time another client has had its answer, the announcement of that change has been
    // sent too; the next read takes it in and asks once.
    runCommand("pactl info");
    ASSERT_EQ(volume.waveOutGetVolume(), 0x45004500u);

    const pid_t server = std::stoi(runCommand("cat " + (dir_ / "pid").string()));
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    uint32_t values[5];
    for (uint32_t& value : values) value = volume.waveOutGetVolume();
    ASSERT_EQ(kill(server, SIGCONT), 0);
    for (uint32_t value : values) EXPECT_EQ(value, 0x45004500u);

    // Awake again, the server's announcements still arrive.
    runCommand("pactl set-sink-volume @DEFAULT_SINK@ " + std::to_string(paVolumeFromWave(0x4600)));
    EXPECT_EQ(readOnceChanged(volume, 0x46004600u), 0x46004600u);
}

TEST_F(ServerChanges, ReconnectsAfterTheServerRestarts) {
    startServer();
    PulseWaveOutVolume volume(timing);
    volume.waveOutSetVolume(0x50005000);
    ASSERT_EQ(volume.waveOutGetVolume(), 0x50005000u);

    stopServer();
    EXPECT_EQ(volume.waveOutGetVolume(), 0u);

    startServer();
    runCommand("pactl set-sink-volume @DEFAULT_SINK@ " + std::to_string(paVolumeFromWave(0x6100)) +
               " " + std::to_string(paVolumeFromWave(0x6200)));
    // The retry comes after the back-off; poll as the volume bar does, only faster.
    uint32_t value = 0;
    const auto giveUp = Clock::now() + 5s;
    while ((value = volume.waveOutGetVolume()) == 0 && Clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(value, 0x62006100u);
    volume.waveOutSetVolume(0x70007000);
    EXPECT_EQ(sinkVolume("@DEFAULT_SINK@").at("front-right"), paVolumeFromWave(0x7000));
}
