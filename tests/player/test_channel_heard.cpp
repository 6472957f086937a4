// The channel mark as a listener hears it: the window on the real MCI library plays a list of two
// stereo clips to the private PulseAudio server, and the null sink's monitor is recorded while
// 左声道 is chosen during the first. The second clip plays on from the first with the channels
// chosen.
#include <iostream>
#include <utility>

#include "HeardWindow.h"

namespace {

using namespace heard;

// What one stretch of the recording held on each channel, as root mean square levels.
struct Levels {
    double left = 0, right = 0;
};

Levels levels(const WavSound& sound, size_t from, size_t to) {
    const WavSound part = sound.slice(from, to > from ? to - from : 0);
    return {part.rms(0), part.rms(1)};
}

std::ostream& operator<<(std::ostream& out, const Levels& l) {
    return out << "left " << l.left << ", right " << l.right;
}

class ChannelHeardTest : public HeardWindowTest {
  protected:
    // 440 Hz on the left, 1000 Hz on the right.
    std::string makeClip(const std::string& name, double seconds) {
        return makeWav(name, seconds, {"sine", "440", "sine", "1000"});
    }
};

TEST_F(ChannelHeardTest, TheLeftChannelChosenDuringOneTrackHoldsForTheNext) {
    // Long enough for the change to come before the engine decodes the second (the last second
    // of a track is heard from buffers filled before it).
    const std::string first = makeClip("first.wav", 3);
    const std::string second = makeClip("second.wav", 1.5);
    MonitorRecording recording(dir / "monitor.wav");
    ASSERT_TRUE(recording.started()) << "parec does not start";
    ASSERT_TRUE(runUntil([&] { return recording.framesSoFar() > 0; }, 5000ms))
        << "parec does not record the monitor";

    start();
    engine->replaceList({first, second});
    engine->run(PlayerCommand::Play);
    ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 3000ms));
    QTest::qWait(600);
    // What has been recorded so far was heard before the change.
    const size_t changedAt = recording.framesSoFar();
    window->N_Left->trigger();
    ASSERT_TRUE(window->N_Left->isChecked());
    // The second track plays on from the end of the first, which the sequencer sees at most a
    // tick later: the recording up to then holds at most a tick of the second.
    ASSERT_TRUE(runUntil([&] { return engine->trackNo() == 1; }, 3000ms))
        << "the first track did not end";
    const size_t firstEndedAt = recording.framesSoFar() - kRate / 10;
    ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 3000ms))
        << "the second track did not open";
    ASSERT_TRUE(runUntil([&] { return !engine->Tm1Enabled(); }, 3000ms)) << "the list did not end";
    QTest::qWait(100);
    recording.stop();
    EXPECT_TRUE(window->N_Left->isChecked());
    EXPECT_TRUE(dialogs.messages.empty());

    const std::optional<WavSound> sound = recording.sound();
    ASSERT_TRUE(sound) << "the recording is no WAV file";
    const Levels before = levels(*sound, changedAt - kRate / 5, changedAt);
    // The change drops what the output had buffered; a tenth of a second covers the recording's
    // own lag behind what was heard.
    const Levels firstAfter = levels(*sound, changedAt + kRate / 10, firstEndedAt);
    const Levels secondTrack = levels(*sound, firstEndedAt, sound->frames());
    std::cout << "before the change: " << before << "\nthe first track after it: " << firstAfter
              << "\nthe second track: " << secondTrack << "\n";

    ASSERT_GT(before.right, 0.1) << "the first track was not heard in stereo: " << before;
    ASSERT_GT(before.left, 0.1) << before;
    for (const auto& [stretch, l] : {std::pair{"the first track after the change", firstAfter},
                                     std::pair{"the second track", secondTrack}}) {
        EXPECT_GT(l.left, 0.1) << stretch << ": the left was not heard: " << l;
        EXPECT_LT(l.right, l.left / 100) << stretch << ": the right was heard: " << l;
    }
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
