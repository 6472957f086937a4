// pactl as the tests' independent view of the server: what the desktop's mixer would see.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/volume/PulseWaveOutVolume.h"

// Runs a shell command; returns its standard output, throws when it fails.
inline std::string runCommand(const std::string& command) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command + " failed: " + out);
    return out;
}

// Channel name -> raw volume of a sink, as `pactl get-sink-volume` prints them:
// "Volume: front-left: 65536 / 100% / 0.00 dB,   front-right: ...".
inline std::map<std::string, uint32_t> sinkVolume(const std::string& sink) {
    const std::string out = runCommand("pactl get-sink-volume '" + sink + "'");
    std::istringstream words(out);
    std::map<std::string, uint32_t> volume;
    for (std::string word, value; words >> word;) {
        if (word.size() < 2 || word.back() != ':' || word == "Volume:" || !(words >> value))
            continue;
        volume[word.substr(0, word.size() - 1)] = static_cast<uint32_t>(std::stoul(value));
    }
    if (volume.empty()) throw std::runtime_error("no volume in: " + out);
    return volume;
}

// A change made elsewhere is announced by the server, which may send the announcement just
// after it answered the one who made the change: read as the volume bar polls, only faster,
// until the value comes or a generous time has passed.
inline uint32_t readOnceChanged(PulseWaveOutVolume& volume, uint32_t expected) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    uint32_t value = volume.waveOutGetVolume();
    while (value != expected && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        value = volume.waveOutGetVolume();
    }
    return value;
}
