// The sequencer's logic on a fast fake device: list order, looping, skipping, failures and the
// progress display.
#include "PlayerHarness.h"
#include "player/Sequencer.h"

namespace {

// A player on the fake device whose table gives a.mp3 2000 ms, b.mp3 3000 ms, c.mp3 1000 ms and
// d.mp3 1500 ms, so an opened track's length, and with it the "总时" label, is known in advance.
class SequencerTest : public PlayerTest {
protected:
    void SetUp() override {
        start();
        mci.lengths = {{"/m/a.mp3", 2000}, {"/m/b.mp3", 3000}, {"/m/c.mp3", 1000},
                       {"/m/d.mp3", 1500}};
    }
    // Ticks until the sequencer has opened a track, then returns its name.
    std::string playingName() { return mci.current() ? mci.current()->name : ""; }
    // A jump of 1000000 ms passes the end of every track in the table; the single tick only
    // notices the end, and the next track opens on a later tick.
    void playToEnd() {
        mci.advance(1000000);
        tick();  // sees the end
    }
};

// Each change of track takes two ticks: one sees the end, closes the track and moves trackno on,
// the next opens the new entry.
TEST_F(SequencerTest, TwoItemsWithoutLoopingPlayInOrderThenStop) {
    setList({"/m/a.mp3", "/m/b.mp3"});
    window->SetTm1Enabled(true);
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
    EXPECT_TRUE(trackopen);
    EXPECT_EQ(window->ListBox->ItemIndex(), 0);
    EXPECT_EQ(label(window->showname), "a.mp3");
    EXPECT_EQ(window->showname->toolTip().toStdString(), "/m/a.mp3");
    EXPECT_EQ(label(window->Label4), "总时 0:0:2");  // the open's successful report

    playToEnd();
    EXPECT_FALSE(trackopen);
    EXPECT_EQ(trackno, 1);
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");
    playToEnd();
    // With trackno past the last entry, this tick resets trackno to 0, clears the selection to -1
    // and turns the timer off.
    tick();  // past the end of the list
    EXPECT_EQ(label(window->Label3), "当前 0:0:0");
    EXPECT_EQ(label(window->Abar), "<");
    EXPECT_FALSE(window->Tm1Enabled());
    EXPECT_EQ(trackno, 0);
    EXPECT_EQ(window->ListBox->ItemIndex(), -1);

    window->SetTm1Enabled(true);  // play again starts at the top
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
}

TEST_F(SequencerTest, LoopingWrapsToTheFirstItem) {
    setList({"/m/a.mp3", "/m/b.mp3"});
    // A looping value of -1 makes the end of the list wrap trackno to 0 and leaves the timer
    // running.
    looping = -1;
    window->SetTm1Enabled(true);
    tick();
    playToEnd();
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");
    playToEnd();
    EXPECT_EQ(trackno, 0);
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
    EXPECT_TRUE(window->Tm1Enabled());
}

TEST_F(SequencerTest, StepDirectionAndClamp) {
    struct Case {
        const char* what;
        int startItem;
        int32_t step;
        int32_t loop;
        int expectedNext;  // -1: the list ends
    };
    const Case cases[] = {
        {"next on the last item ends the list", 1, 1, 0, -1},
        {"next on the last item wraps when looping", 1, 1, -1, 0},
        {"previous on the first item replays it", 0, -1, 0, 0},
        {"previous on the first item replays it when looping too", 0, -1, -1, 0},
        {"previous on the second item goes back", 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh player for each case, so no list, trackno or stepdir carries over.
        start();
        setList({"/m/a.mp3", "/m/b.mp3"});
        looping = c.loop;
        trackno = c.startItem;
        window->SetTm1Enabled(true);
        tick();
        // What previous and next do: the track is sought to its end and the step chosen.
        window->MP.SetPosition(window->MP.Length());
        stepdir = c.step;
        // This tick sees the sought end and moves trackno by stepdir, clamped at 0 (first item
        // with -1 stays 0 and replays).
        tick();
        // The step is reset to forward after use, so the next natural end advances again.
        EXPECT_EQ(stepdir, 1);
        tick();
        if (c.expectedNext < 0) {
            EXPECT_FALSE(window->Tm1Enabled());
            EXPECT_EQ(label(window->Abar), "<");
        } else {
            EXPECT_EQ(playingName(), window->ListBox->Entry(c.expectedNext));
        }
    }
}

TEST_F(SequencerTest, EmptyListEndsAtOnce) {
    window->SetTm1Enabled(true);
    tick();
    EXPECT_FALSE(window->Tm1Enabled());
    EXPECT_EQ(label(window->Label3), "当前 0:0:0");
    EXPECT_EQ(label(window->Abar), "<");
    EXPECT_TRUE(mci.opened.empty());
}

TEST_F(SequencerTest, AnItemThatCannotBeOpenedIsReportedOnce) {
    setList({"/m/a.mp3", "/m/broken.xyz"});
    // Starting at the second item, whose open fails: trackno and the selection stay on it, and the
    // title still shows its name.
    trackno = 1;
    window->SetTm1Enabled(true);
    tick();
    tick();  // the timer is off; a stray tick must not report again
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].toStdString(), "有错误，媒体格式不对或路径不对");
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_FALSE(window->Tm1Enabled());
    EXPECT_FALSE(trackopen);
    EXPECT_EQ(trackno, 1);
    EXPECT_EQ(window->ListBox->ItemIndex(), 1);
    EXPECT_EQ(label(window->showname), "broken.xyz");
}

TEST_F(SequencerTest, ClickOnAnItemWhilePlayingPlaysItNext) {
    setList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
    window->SetTm1Enabled(true);
    tick();
    window->ListBox->SetItemIndex(3);
    window->ListBoxClick();
    // The click on entry 3 leaves trackno at 2 and seeks the playing track to its end; the end
    // then steps 2 to 3, so d.mp3 opens two ticks later.
    EXPECT_EQ(trackno, 2);
    tick();  // sees the end the click sought to
    tick();
    EXPECT_EQ(playingName(), "/m/d.mp3");
}

TEST_F(SequencerTest, ClickWhileIdleOpensThatItemOnTheNextTick) {
    setList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    window->ListBox->SetItemIndex(2);
    window->ListBoxClick();
    // When idle, a click turns the timer on, and the first tick opens the clicked row directly.
    EXPECT_TRUE(window->Tm1Enabled());
    tick();
    EXPECT_EQ(playingName(), "/m/c.mp3");
}

TEST_F(SequencerTest, ProgressDisplayRoundsHalfToEven) {
    struct Case {
        int32_t position, length;
        const char* caption;
        int left;
    };
    // The marker's left is 140 plus 135 times position over length, and the caption is 100 times
    // that ratio, both rounded half to even; 1000 of 2000 gives 140 + 67.5 = 207.5, which rounds
    // to 208.
    const Case cases[] = {
        {250, 2000, "12%", 157},   // 0.125: 12.5 -> 12, 156.875 -> 157
        {750, 2000, "38%", 191},   // 0.375: 37.5 -> 38, 190.625 -> 191
        {1000, 2000, "50%", 208},  // 0.5: 207.5 -> 208
        {0, 2000, "0%", 140},
    };
    setList({"/m/a.mp3"});
    window->SetTm1Enabled(true);
    tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The fake track's position is set directly, so each tick shows that position without any
        // playback.
        mci.current()->position = c.position;
        tick();
        EXPECT_EQ(label(window->Abar), c.caption);
        EXPECT_EQ(window->Abar->x(), c.left);
        EXPECT_EQ(label(window->Label3), "当前 " + TimeText(c.position));
    }
}

TEST_F(SequencerTest, TrackWithoutLengthNeitherFailsNorEndsEarly) {
    // A zero length must not serve as a divisor for the progress or count as reached; here the end
    // comes only from the device's mode going to stop.
    mci.lengths["/m/stream.mp3"] = 0;
    setList({"/m/stream.mp3", "/m/a.mp3"});
    window->SetTm1Enabled(true);
    tick();
    mci.current()->mode = MCI_MODE_PLAY;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(trackopen);
    EXPECT_EQ(playingName(), "/m/stream.mp3");
    mci.current()->mode = MCI_MODE_STOP;  // its playback ended
    tick();
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
}

TEST_F(SequencerTest, SuccessfulReportWithNoDeviceOpenShowsNoErrorBox) {
    // The close before a failed open reports success after the open has failed.
    setList({"/m/a.mp3", "/m/broken.xyz"});
    window->SetTm1Enabled(true);
    tick();
    playToEnd();
    tick();
    // Lets the reports still queued from the close and the failed open arrive before the dialogs
    // are counted.
    settle();
    EXPECT_FALSE(window->MP.IsOpen());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST(TimeTextTest, HoursMinutesSecondsWithoutLeadingZeros) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0:0:0"},           {999, "0:0:0"},       {59999, "0:0:59"},
        {60000, "0:1:0"},       {3599999, "0:59:59"}, {3600000, "1:0:0"},
        {3725000, "1:2:5"},
    };
    // Milliseconds are cut to whole seconds, not rounded: 3725000 is 3725 s, which is 1 h, 2 min
    // and 5 s, shown as "1:2:5", and 999 shows as "0:0:0".
    for (const auto& [ms, text] : cases) EXPECT_EQ(TimeText(ms), text) << ms;
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
