// The list as a listener hears it: two tones played one after the other to the private
// PulseAudio server, recorded on the null sink's monitor. The second must follow the first
// without a hole, and neither may lose any of its sound; an entry that cannot be played after a
// good one leaves the good one whole and gives the usual message.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>

#include "HeardWindow.h"
#include "player/Texts.h"

namespace {

using namespace heard;

constexpr double kSilent = 0.01;  // -40 dBFS; the tones are at -6 dBFS
constexpr double kHeard = 0.05;

double loudest(const WavSound& s, size_t frame) {
    return std::max(std::abs(s.samples[frame * 2]), std::abs(s.samples[frame * 2 + 1]));
}

// Where the recording holds sound: its first and last loud frames, and the longest run of silent
// frames in between (a sine at -6 dBFS is never silent for more than one frame).
struct Heard {
    size_t first = 0, last = 0, longestSilence = 0, silenceAt = 0;
    double seconds(unsigned rate) const { return double(last - first) / rate; }
};

Heard whatWasHeard(const WavSound& s) {
    Heard h;
    const size_t frames = s.frames();
    while (h.first < frames && loudest(s, h.first) < kHeard) ++h.first;
    h.last = frames ? frames - 1 : 0;
    while (h.last > h.first && loudest(s, h.last) < kHeard) --h.last;
    size_t run = 0;
    for (size_t f = h.first; f <= h.last && f < frames; ++f) {
        run = loudest(s, f) < kSilent ? run + 1 : 0;
        if (run > h.longestSilence) {
            h.longestSilence = run;
            h.silenceAt = f + 1 - run;
        }
    }
    return h;
}

// A click on a row of the list: the selection moves, and the list reports the click.
void click(TVP2& w, int row) {
    w.ListBox->SetItemIndex(row);
    w.ListBoxClick();
}

class GaplessHeardTest : public HeardWindowTest {
  protected:
    // Plays the list from the top to its end, recording the monitor meanwhile.
    std::optional<WavSound> playListRecorded(const std::vector<std::string>& list) {
        MonitorRecording recording(dir / "monitor.wav");
        EXPECT_TRUE(recording.started()) << "parec does not start";
        EXPECT_TRUE(runUntil([&] { return recording.framesSoFar() > 0; }, 5000ms))
            << "parec does not record the monitor";
        start();
        engine->replaceList(list);
        engine->run(PlayerCommand::Play);
        EXPECT_TRUE(runUntil([&] { return engine->trackOpen(); }, 3000ms));
        EXPECT_TRUE(runUntil([&] { return !engine->Tm1Enabled(); }, 10000ms))
            << "the list did not end";
        QTest::qWait(200);  // what the output still held
        recording.stop();
        return recording.sound();
    }
};

TEST_F(GaplessHeardTest, TheNextEntryFollowsWithoutAHole) {
    struct Case {
        const char* what;
        double allowedSilenceMs;
        bool secondIsWav48k;
    };
    // What mpv leaves on the same files (none, and 10 ms where the output's rate changes), and
    // 5 ms.
    const Case cases[] = {
        {"MP3 to MP3 from one encoder", 5, false},
        {"MP3 to a WAV file at 48 kHz", 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = makeMp3("first.mp3", 1.5, {"sine", "440"});
        const std::string second = c.secondIsWav48k
                                       ? makeWav("second.wav", 1.5, {"sine", "880"}, 48000)
                                       : makeMp3("second.mp3", 1.5, {"sine", "660"});
        const std::optional<WavSound> sound = playListRecorded({first, second});
        ASSERT_TRUE(sound) << "the recording is no WAV file";
        EXPECT_TRUE(dialogs.messages.empty());
        const Heard h = whatWasHeard(*sound);
        const double silenceMs = 1000.0 * h.longestSilence / kRate;
        std::cout << c.what << ": heard " << h.seconds(kRate) << " s, longest silence " << silenceMs
                  << " ms at " << double(h.silenceAt) / kRate << " s\n";
        EXPECT_LE(silenceMs, c.allowedSilenceMs);
        // Nothing of either lost, nothing heard twice.
        EXPECT_NEAR(h.seconds(kRate), 3.0, 0.03);
        // The first tone, then the second.
        const size_t third = kRate / 3;
        EXPECT_NEAR(sound->slice(h.first + third, third).frequency(0), 440, 10);
        EXPECT_NEAR(sound->slice(h.last - 2 * third, third).frequency(0),
                    c.secondIsWav48k ? 880 : 660, 10);
        window.reset();
    }
}

TEST_F(GaplessHeardTest, AnEntryThatCannotPlayLeavesTheOneBeforeItWhole) {
    const std::string good = makeMp3("good.mp3", 1.0, {"sine", "440"});
    const std::string bad = (dir / "bad.mp3").string();
    {
        std::ofstream out(bad, std::ios::binary);
        for (int i = 0; i < 20000; ++i) out.put(static_cast<char>((i * 7919) % 251));
    }
    const std::optional<WavSound> sound = playListRecorded({good, bad});
    ASSERT_TRUE(sound) << "the recording is no WAV file";
    const Heard h = whatWasHeard(*sound);
    std::cout << "heard " << h.seconds(kRate) << " s\n";
    EXPECT_NEAR(h.seconds(kRate), 1.0, 0.03) << "the good entry was not heard whole";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], QString::fromUtf8(kOpenFailedMessage));
    EXPECT_EQ(window->showname->text(), "bad.mp3");
    EXPECT_EQ(window->ListBox->ItemIndex(), 1);
    EXPECT_EQ(engine->trackNo(), 1);
}

TEST_F(GaplessHeardTest, PreviousAndAClickPlayOnIntoTheRightEntry) {
    struct Case {
        const char* what;
        int startRow;
        std::function<void(TVP2&)> press;
        int expectedRow;
        double expectedHz;
    };
    const Case cases[] = {
        {"a click two rows below", 0, [](TVP2& w) { click(w, 2); }, 2, 880},
        {"previous", 1, [](TVP2& w) { w.engine().run(PlayerCommand::Previous); }, 0, 440},
        {"previous on the first entry replays it", 0,
         [](TVP2& w) { w.engine().run(PlayerCommand::Previous); }, 0, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> list = {makeWav("a.wav", 3, {"sine", "440"}),
                                               makeWav("b.wav", 3, {"sine", "660"}),
                                               makeWav("c.wav", 3, {"sine", "880"})};
        MonitorRecording recording(dir / "monitor.wav");
        ASSERT_TRUE(recording.started()) << "parec does not start";
        start();
        engine->replaceList(list);
        click(*window, c.startRow);
        ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 3000ms));
        QTest::qWait(500);
        c.press(*window);
        const auto shown = [&] {
            return engine->trackOpen() && engine->trackNo() == c.expectedRow &&
                   window->ListBox->ItemIndex() == c.expectedRow;
        };
        ASSERT_TRUE(runUntil(shown, 3000ms)) << "the entry was not opened";
        // Long enough after the press for anything buffered before it to have been heard.
        QTest::qWait(600);
        const size_t heardAt = recording.framesSoFar();
        recording.stop();
        const std::optional<WavSound> sound = recording.sound();
        ASSERT_TRUE(sound);
        EXPECT_NEAR(sound->slice(heardAt - kRate / 5, kRate / 5).frequency(0), c.expectedHz, 10);
        EXPECT_TRUE(dialogs.messages.empty());
        window.reset();
    }
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
