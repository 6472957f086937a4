// The private PulseAudio server's null sink as a listening test needs it: the default sink, at
// full volume, not muted. Tests of the volume leave it as they set it; a listening test takes
// the lock "pulse_volume" and sets it back first.
#pragma once

#include <QProcess>
#include <QStringList>

namespace mcitest {

inline bool resetTestSink() {
    const QStringList commands[] = {
        {"set-default-sink", "test_sink"},
        {"set-sink-volume", "test_sink", "100%"},
        {"set-sink-mute", "test_sink", "0"},
    };
    for (const QStringList& command : commands) {
        if (QProcess::execute("pactl", command) != 0) return false;
    }
    return true;
}

}  // namespace mcitest
