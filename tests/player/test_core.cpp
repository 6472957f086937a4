// The player's logic without a window: the sequencer on a fast fake device (list order, looping,
// stepping, failures, the progress display), the transport buttons' conditions, the channel and
// the exchange's answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "Fakes.h"
#include "player/PlayerCore.h"
#include "player/Texts.h"

namespace {

// A core on a fake layer of its own, for one row of a table, with the fixture's track lengths.
struct OwnCore {
    FakeMci mci;
    MediaSystem media{mci};
    TMediaPlayer player{media};
    PlayerCore core{player, media, "/opt/vuro/vuro"};
    explicit OwnCore(const decltype(FakeMci::lengths)& lengths) { mci.lengths = lengths; }
};

class CoreTest : public ::testing::Test {
  protected:
    FakeMci mci;
    MediaSystem media{mci};
    TMediaPlayer player{media};
    PlayerCore core{player, media, "/opt/vuro/vuro"};
    PlayerView shown;  // everything the core asked to show, merged

    void SetUp() override {
        mci.lengths = {
            {"/m/a.mp3", 2000}, {"/m/b.mp3", 3000}, {"/m/c.mp3", 1000}, {"/m/d.mp3", 1500}};
        player.OnNotify = [this](TMediaPlayer&) { show(core.notified()); };
        show(core.start({}));
    }
    // Notifications the fake device still has queued die with it: deliver them while it lives.
    void TearDown() override { settle(); }

    void show(const PlayerView& view) { shown.merge(view); }
    void settle() { QCoreApplication::processEvents(); }
    void list(std::vector<std::string> entries) { show(core.replaceList(std::move(entries))); }
    // One tick of the sequencer's timer: none while it is stopped.
    void tick() {
        if (core.playing()) show(core.tick());
        settle();
    }
    std::string playingName() { return mci.current() ? mci.current()->name : ""; }
    void playToEnd() {
        mci.advance(1000000);
        tick();  // sees the end
    }
};

TEST_F(CoreTest, TwoItemsWithoutLoopingPlayInOrderThenStop) {
    list({"/m/a.mp3", "/m/b.mp3"});
    core.play();
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
    EXPECT_TRUE(core.trackOpen());
    EXPECT_EQ(shown.selectedRow, 0);
    EXPECT_EQ(shown.title, "a.mp3");
    EXPECT_EQ(shown.titleTip, "/m/a.mp3");
    EXPECT_EQ(shown.totalTime, "总时 0:0:2");  // the open's successful report

    playToEnd();
    EXPECT_FALSE(core.trackOpen());
    EXPECT_EQ(core.trackNo(), 1);
    EXPECT_EQ(shown.selectedRow, 1);
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");
    playToEnd();
    EXPECT_EQ(shown.selectedRow, -1);  // past the end: nothing selected
    tick();
    EXPECT_EQ(shown.currentTime, "当前 0:0:0");
    ASSERT_TRUE(shown.marker);
    EXPECT_EQ(shown.marker->caption, "<");
    EXPECT_FALSE(core.playing());
    EXPECT_EQ(core.trackNo(), 0);

    core.play();  // play again starts at the top
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
}

TEST_F(CoreTest, LoopingWrapsToTheFirstItem) {
    list({"/m/a.mp3", "/m/b.mp3"});
    core.toggleLoop();
    core.play();
    tick();
    playToEnd();
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");
    playToEnd();
    EXPECT_EQ(core.trackNo(), 0);
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
    EXPECT_TRUE(core.playing());
}

TEST_F(CoreTest, PreviousAndNextStepAndClamp) {
    struct Case {
        const char* what;
        int startItem;
        bool previous;
        bool loop;
        int expectedNext;  // -1: the list ends
    };
    const Case cases[] = {
        {"next on the last item ends the list", 1, false, false, -1},
        {"next on the last item wraps when looping", 1, false, true, 0},
        {"previous on the first item replays it", 0, true, false, 0},
        {"previous on the first item replays it when looping too", 0, true, true, 0},
        {"previous on the second item goes back", 1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnCore own(mci.lengths);
        FakeMci& fresh = own.mci;
        PlayerCore& one = own.core;
        one.start({});
        one.replaceList({"/m/a.mp3", "/m/b.mp3"});
        if (c.loop) one.toggleLoop();
        one.selectRow(c.startItem);
        one.tick();
        ASSERT_TRUE(one.trackOpen());
        c.previous ? one.previous() : one.next();
        EXPECT_EQ(one.stepDir(), c.previous ? -1 : 1);
        one.tick();
        EXPECT_EQ(one.stepDir(), 1);
        const PlayerView after = one.tick();
        if (c.expectedNext < 0) {
            EXPECT_FALSE(one.playing());
            ASSERT_TRUE(after.marker);
            EXPECT_EQ(after.marker->caption, "<");
        } else {
            EXPECT_EQ(fresh.current()->name, one.entries()[c.expectedNext]);
        }
        QCoreApplication::processEvents();
    }
}

TEST_F(CoreTest, ButtonsActOnlyInTheirState) {
    // With nothing open, previous, next, stop and pause change nothing and send nothing.
    list({"/m/a.mp3", "/m/b.mp3"});
    const size_t before = mci.commands.size();
    core.previous();
    core.next();
    core.stop();
    core.pause();
    EXPECT_EQ(mci.commands.size(), before);
    EXPECT_FALSE(core.playing());
    EXPECT_EQ(core.stepDir(), 1);

    core.play();
    tick();
    core.pause();
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PAUSE));
    EXPECT_FALSE(core.playing());
    core.play();
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PLAY));
    mci.advance(500);
    core.stop();
    EXPECT_EQ(mci.current()->position, 0);
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_STOP));
    EXPECT_FALSE(core.playing());
}

TEST_F(CoreTest, EmptyListEndsAtOnce) {
    core.play();
    tick();
    EXPECT_FALSE(core.playing());
    EXPECT_EQ(shown.currentTime, "当前 0:0:0");
    EXPECT_TRUE(mci.opened.empty());
}

TEST_F(CoreTest, AnItemThatCannotBeOpenedIsReportedOnce) {
    list({"/m/a.mp3", "/m/broken.xyz"});
    core.selectRow(1);
    const PlayerView failed = core.tick();
    tick();  // the sequencer stopped; a stray tick must not report again
    EXPECT_EQ(failed.message, "有错误，媒体格式不对或路径不对");
    EXPECT_FALSE(core.playing());
    EXPECT_FALSE(core.trackOpen());
    EXPECT_EQ(core.trackNo(), 1);
    EXPECT_EQ(failed.selectedRow, 1);
    EXPECT_EQ(failed.title, "broken.xyz");
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(CoreTest, ChoosingARowWhilePlayingPlaysItNext) {
    list({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
    core.play();
    tick();
    core.selectRow(3);
    EXPECT_EQ(core.trackNo(), 2);
    tick();  // sees the end the choice sought to
    tick();
    EXPECT_EQ(playingName(), "/m/d.mp3");
}

TEST_F(CoreTest, ChoosingARowWhileIdleOpensItOnTheNextTick) {
    list({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    core.selectRow(2);
    EXPECT_TRUE(core.playing());
    tick();
    EXPECT_EQ(playingName(), "/m/c.mp3");
}

TEST_F(CoreTest, ProgressDisplayRoundsHalfToEven) {
    struct Case {
        int32_t position, length;
        const char* caption;
        int left;
    };
    const Case cases[] = {
        {250, 2000, "12%", 157},   // 0.125: 12.5 -> 12, 156.875 -> 157
        {750, 2000, "38%", 191},   // 0.375: 37.5 -> 38, 190.625 -> 191
        {1000, 2000, "50%", 208},  // 0.5: 207.5 -> 208
        {0, 2000, "0%", 140},
    };
    list({"/m/a.mp3"});
    core.play();
    tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        mci.current()->position = c.position;
        const PlayerView view = core.tick();
        ASSERT_TRUE(view.marker);
        EXPECT_EQ(view.marker->caption, c.caption);
        EXPECT_EQ(view.marker->left, c.left);
        EXPECT_EQ(view.currentTime, "当前 " + TimeText(c.position));
    }
}

TEST_F(CoreTest, TrackWithoutLengthNeitherFailsNorEndsEarly) {
    mci.lengths["/m/stream.mp3"] = 0;
    list({"/m/stream.mp3", "/m/a.mp3"});
    core.play();
    tick();
    mci.current()->mode = MCI_MODE_PLAY;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(core.trackOpen());
    EXPECT_EQ(playingName(), "/m/stream.mp3");
    mci.current()->mode = MCI_MODE_STOP;  // its playback ended
    tick();
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
}

TEST_F(CoreTest, SuccessfulReportWithNoDeviceOpenChangesNothing) {
    // The close before a failed open reports success after the open has failed.
    list({"/m/a.mp3", "/m/broken.xyz"});
    core.play();
    tick();
    playToEnd();
    shown = {};
    tick();
    settle();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(shown.totalTime);
    EXPECT_EQ(shown.message, "有错误，媒体格式不对或路径不对");
}

// The channel chosen in the menu holds for every track the sequencer opens, not only the one
// playing when it was chosen.
TEST_F(CoreTest, TheChosenChannelHoldsForEveryTrackOpened) {
    list({"/m/a.mp3", "/m/b.mp3"});
    core.setChannel(AudioChannel::Left);
    EXPECT_EQ(mci.strings,
              (std::vector<std::string>{"set all audio all off", "set all audio left on"}));
    core.play();
    tick();
    playToEnd();
    mci.strings.clear();
    tick();
    ASSERT_EQ(playingName(), "/m/b.mp3");
    EXPECT_EQ(mci.strings,
              (std::vector<std::string>{"set all audio all off", "set all audio left on"}));

    core.setChannel(AudioChannel::Stereo);
    playToEnd();
    mci.strings.clear();
    core.toggleLoop();
    tick();
    tick();
    EXPECT_TRUE(mci.strings.empty());  // stereo is where every device starts
}

TEST_F(CoreTest, SeekByStaysWithinTheOpenTrack) {
    list({"/m/b.mp3"});
    core.seekBy(5000);  // nothing open: nothing to move
    core.play();
    tick();
    const std::pair<int32_t, int32_t> cases[] = {
        {1000, 1000}, {5000, 2999}, {-800, 2199}, {-5000, 0}};
    for (const auto& [by, expected] : cases) {
        core.seekBy(by);
        EXPECT_EQ(mci.current()->position, expected) << by;
        EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PLAY)) << by;
    }
    tick();
    EXPECT_TRUE(core.trackOpen());  // never sought onto its end
}

TEST_F(CoreTest, AnswersReplaceTheListOrGiveAMessage) {
    list({"/m/a.mp3", "/m/b.mp3"});
    const PlayerView none = core.receiveAnswer("NoneFile", "10.0.0.2");
    EXPECT_EQ(none.message, "远程没有设置网络播放!");
    EXPECT_EQ(core.entries().size(), 2u);
    EXPECT_TRUE(mci.uncSources.empty());

    const std::string unc = "\\\\peer\\MYMPGFILE$\\a.mp3";
    const PlayerView taken = core.receiveAnswer(unc, "10.0.0.2");
    EXPECT_EQ(core.entries(), std::vector<std::string>{unc});
    EXPECT_TRUE(taken.listChanged);
    EXPECT_EQ(core.trackNo(), 0);
    EXPECT_TRUE(core.playing());
    EXPECT_EQ(mci.uncSources,
              (std::vector<std::pair<std::string, std::string>>{{unc, "10.0.0.2"}}));
}

TEST_F(CoreTest, DeletingTakesTheSelectedRowOnly) {
    list({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    for (int none : {-1, 3}) EXPECT_FALSE(core.deleteRow(none).deletedRow) << none;
    const PlayerView view = core.deleteRow(1);
    EXPECT_EQ(view.deletedRow, 1);
    EXPECT_EQ(view.selectedRow, -1);  // a second press must not delete the next one unseen
    EXPECT_EQ(core.entries(), (std::vector<std::string>{"/m/a.mp3", "/m/c.mp3"}));
}

// What a tick shows while a track plays on is no news for the remote control; its end, a new
// track or a command's answer is.
TEST_F(CoreTest, OnlyATicksProgressIsProgressOnly) {
    list({"/m/a.mp3", "/m/b.mp3"});
    core.play();
    EXPECT_FALSE(core.tick().progressOnly());  // opens a track
    settle();
    mci.advance(500);
    EXPECT_TRUE(core.tick().progressOnly());
    mci.advance(1000000);
    EXPECT_FALSE(core.tick().progressOnly());  // sees the end
    core.selectRow(5);
    EXPECT_FALSE(core.tick().progressOnly());  // the list has ended
    EXPECT_FALSE(PlayerView{}.progressOnly());
}

TEST(TimeTextTest, HoursMinutesSecondsWithoutLeadingZeros) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0:0:0"},         {999, "0:0:0"},     {59999, "0:0:59"},  {60000, "0:1:0"},
        {3599999, "0:59:59"}, {3600000, "1:0:0"}, {3725000, "1:2:5"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(TimeText(ms), text) << ms;
}

}  // namespace

namespace {

TEST_F(CoreTest, TheNextEntryIsCuedThroughEveryChange) {
    struct Case {
        const char* what;
        int startRow;
        bool loop;
        std::function<void(PlayerCore&)> change;
        std::string cued;  // empty: none, the list ends after this track
    };
    const Case cases[] = {
        {"the entry after the open one", 0, false, nullptr, "/m/b.mp3"},
        {"previous steps back", 2, false, [](PlayerCore& c) { c.previous(); }, "/m/b.mp3"},
        {"previous on the first replays it", 0, true, [](PlayerCore& c) { c.previous(); },
         "/m/a.mp3"},
        {"a click on a row", 0, false, [](PlayerCore& c) { c.selectRow(3); }, "/m/d.mp3"},
        {"the next entry deleted", 0, false, [](PlayerCore& c) { c.deleteRow(1); }, "/m/c.mp3"},
        {"the last entry without looping", 3, false, nullptr, ""},
        {"looping turned on at the last entry", 3, false, [](PlayerCore& c) { c.toggleLoop(); },
         "/m/a.mp3"},
        {"looping turned off at the last entry", 3, true, [](PlayerCore& c) { c.toggleLoop(); },
         ""},
        {"a new list", 1, false,
         [](PlayerCore& c) {
             c.replaceList({"/m/d.mp3", "/m/c.mp3", "/m/a.mp3"});
         },
         "/m/a.mp3"},
        {"files chosen in the dialog", 1, false,
         [](PlayerCore& c) {
             c.openFiles({"/m/d.mp3", "/m/c.mp3"});
         },
         "/m/c.mp3"},
        {"stop keeps it", 0, false, [](PlayerCore& c) { c.stop(); }, "/m/b.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnCore own(mci.lengths);
        FakeMci& fresh = own.mci;
        PlayerCore& one = own.core;
        one.start({});
        one.replaceList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
        if (c.loop) one.toggleLoop();
        one.selectRow(c.startRow);
        one.tick();
        ASSERT_TRUE(one.trackOpen());
        if (c.change) c.change(one);
        EXPECT_EQ(fresh.currentCue(), c.cued);
        // The cue names what the sequencer then opens.
        if (!one.playing()) one.play();
        fresh.advance(1000000);
        one.tick();
        one.tick();
        if (c.cued.empty()) {
            EXPECT_FALSE(one.trackOpen());
        } else {
            EXPECT_EQ(fresh.current()->name, c.cued);
        }
        QCoreApplication::processEvents();
    }
}

TEST_F(CoreTest, ACuedEntryThatAlreadySoundsIsShownByTheTickThatSeesTheEnd) {
    mci.playOnCues = true;
    list({"/m/a.mp3", "/m/b.mp3"});
    core.play();
    tick();
    mci.advance(1000000);
    tick();  // sees the end, and the next entry plays on: opened in the same tick
    EXPECT_TRUE(core.trackOpen());
    EXPECT_EQ(playingName(), "/m/b.mp3");
    EXPECT_EQ(shown.title, "b.mp3");
    EXPECT_EQ(shown.selectedRow, 1);
    EXPECT_EQ(mci.currentCue(), "");  // the list ends after it
}

TEST_F(CoreTest, PauseAtTheEndAlsoStopsTheCuedEntryThatAlreadySounds) {
    mci.playOnCues = true;
    list({"/m/a.mp3", "/m/b.mp3"});
    core.play();
    tick();
    mci.advance(1000000);  // the end, which no tick has seen yet
    const size_t before = mci.commands.size();
    core.pause();
    EXPECT_FALSE(core.playing());
    const std::vector<DWORD> sent(mci.commands.begin() + before, mci.commands.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), static_cast<DWORD>(MCI_STOP)), sent.end());
}

TEST_F(CoreTest, ACuedEntryThatCannotOpenGivesTheUsualMessage) {
    list({"/m/a.mp3", "/m/missing.mp3"});
    core.play();
    tick();
    EXPECT_EQ(mci.currentCue(), "/m/missing.mp3");
    playToEnd();
    tick();
    EXPECT_EQ(shown.message, std::string(kOpenFailedMessage));
    EXPECT_FALSE(core.playing());
    EXPECT_FALSE(core.trackOpen());
    EXPECT_EQ(core.trackNo(), 1);
    EXPECT_EQ(shown.selectedRow, 1);
    EXPECT_EQ(shown.title, "missing.mp3");
    EXPECT_FALSE(mci.current());  // closed
}

// An open that takes its time (a slow share, a silent peer) holds neither the tick nor any command:
// the tick answers at once, and what the user asks for meanwhile acts on the track being opened,
// in order, once it has opened or failed.
TEST_F(CoreTest, CommandsDuringAnOpenActOnTheTrackItOpens) {
    struct Case {
        const char* what;
        int row;     // the entry being opened
        bool opens;  // false: it fails
        std::function<void(PlayerCore&)> meanwhile;
        std::string then;  // what plays after the next ticks; empty: nothing
        bool playing;      // the sequencer still runs afterwards
        DWORD mode;        // the mode of the device left open (0: none open)
    };
    const Case cases[] = {
        {"next moves on from the opened track", 1, true, [](PlayerCore& c) { c.next(); },
         "/m/c.mp3", true, MCI_MODE_PLAY},
        {"previous moves back from it", 1, true, [](PlayerCore& c) { c.previous(); }, "/m/a.mp3",
         true, MCI_MODE_PLAY},
        {"a chosen row plays after it", 0, true, [](PlayerCore& c) { c.selectRow(3); }, "/m/d.mp3",
         true, MCI_MODE_PLAY},
        {"stop stops it", 0, true, [](PlayerCore& c) { c.stop(); }, "/m/a.mp3", false,
         MCI_MODE_STOP},
        {"pause pauses it", 0, true, [](PlayerCore& c) { c.pause(); }, "/m/a.mp3", false,
         MCI_MODE_PAUSE},
        {"next then previous both act", 1, true,
         [](PlayerCore& c) {
             c.next();
             c.previous();
         },
         "/m/a.mp3", true, MCI_MODE_PLAY},
        {"a chosen row plays after a failed open", 1, false, [](PlayerCore& c) { c.selectRow(2); },
         "/m/c.mp3", true, MCI_MODE_PLAY},
        {"stop after a failed open leaves it stopped", 1, false, [](PlayerCore& c) { c.stop(); },
         "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnCore own(mci.lengths);
        FakeMci& fresh = own.mci;
        PlayerCore& one = own.core;
        if (!c.opens) fresh.lengths.erase("/m/b.mp3");
        PlayerView later;
        one.onChange = [&](const PlayerView& view) { later.merge(view); };
        one.start({});
        one.replaceList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
        one.selectRow(c.row);
        fresh.holdOpens = true;

        const PlayerView first = one.tick();
        ASSERT_EQ(fresh.heldOpens.size(), 1u);
        EXPECT_TRUE(one.trackOpening());
        EXPECT_FALSE(one.trackOpen());
        EXPECT_FALSE(first.message);
        const size_t sent = fresh.commands.size();
        one.tick();  // answers at once and opens nothing more
        c.meanwhile(one);
        EXPECT_EQ(fresh.heldOpens.size(), 1u);
        EXPECT_EQ(fresh.commands.size(), sent);  // nothing reached a device yet

        fresh.finishHeldOpen();
        EXPECT_FALSE(one.trackOpening());
        EXPECT_EQ(later.title, fileNamePart(one.entries()[c.row]));
        EXPECT_EQ(later.message.has_value(), !c.opens);
        if (!c.opens) {
            EXPECT_EQ(*later.message, std::string(kOpenFailedMessage));
        }

        // The ticks that follow: any later open answers at once.
        fresh.holdOpens = false;
        for (int i = 0; i < 4 && one.playing(); ++i) {
            fresh.advance(0);
            one.tick();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(fresh.current() ? fresh.current()->name : "", c.then);
        EXPECT_EQ(one.playing(), c.playing);
        EXPECT_EQ(fresh.current() ? fresh.current()->mode : 0, c.mode);
        QCoreApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
