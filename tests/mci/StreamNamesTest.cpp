// What the desktop's mixer shows for a playing device: the private PulseAudio server is asked for
// the properties of this process's stream while it plays.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "MciTestSupport.h"
#include "share/RunProgram.h"

using namespace mcitest;

namespace {

using Properties = std::map<std::string, std::string>;

// The properties of each sink input, from `pactl list sink-inputs` (lines `key = "value"`).
std::vector<Properties> sinkInputs() {
    const ProgramResult listed =
        runProgram({"pactl", "list", "sink-inputs"}, std::chrono::seconds(5));
    std::vector<Properties> inputs;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Sink Input #")) inputs.emplace_back();
        const size_t equals = line.find(" = \"");
        if (inputs.empty() || equals == std::string::npos || !line.ends_with('"')) continue;
        const size_t start = line.find_first_not_of(" \t");
        inputs.back()[line.substr(start, equals - start)] =
            line.substr(equals + 4, line.size() - equals - 5);
    }
    return inputs;
}

std::optional<Properties> ownStream() {
    for (const Properties& input : sinkInputs()) {
        const auto pid = input.find("application.process.id");
        if (pid != input.end() && pid->second == std::to_string(::getpid())) return input;
    }
    return std::nullopt;
}

class StreamNames : public MciTest {};

}  // namespace

TEST_F(StreamNames, TheMixerListsThePlayerByItsOwnName) {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs against the private PulseAudio";
    SavedEnvironment saved{"VURO_MCI_AO"};
    ::unsetenv("VURO_MCI_AO");
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    std::optional<Properties> stream;
    ASSERT_TRUE(runUntil([&] { return (stream = ownStream()).has_value(); }, 5000ms))
        << "no stream of this process on the sound server";
    const std::pair<const char*, const char*> expected[] = {
        {"application.name", "VURO媒体播放器"},
        {"application.icon_name", "vuro"},
        {"media.icon_name", "vuro"},
        {"media.role", "music"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = stream->find(key);
        ASSERT_NE(found, stream->end()) << key << " is not set";
        EXPECT_EQ(found->second, value) << key;
    }
}

// libmpv leaves the size of the server's requests to the server, which would then wake the
// player every 20 ms: the program's own playback connect sets it, and libmpv's calls reach that
// one only if the dynamic linker finds it before libpulse's.
TEST_F(StreamNames, LibpulsesPlaybackConnectIsFoundInTheProgramFirst) {
    void* found = dlsym(RTLD_DEFAULT, "pa_stream_connect_playback");
    ASSERT_NE(found, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(found, &info), 0);
    EXPECT_EQ(std::filesystem::canonical(info.dli_fname),
              std::filesystem::canonical("/proc/self/exe"));
}
