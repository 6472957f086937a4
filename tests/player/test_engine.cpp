// The player engine without a window: the sequencer on a fast fake device with a stepped timer
// (list order, looping, stepping, failures, the progress it reports), the commands' conditions,
// the volume, the marks and the exchange's answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "Fakes.h"
#include "player/PlayerEngine.h"

namespace {

// Everything the engine reported, the latest value of each.
struct Shown {
    using Times = std::pair<int32_t, int32_t>;
    bool listChanged = false;
    std::optional<int> deletedRow;
    std::optional<int> selectedRow;
    std::optional<Times> progress;
    bool listEnded = false;
    std::optional<Times> times;
    std::optional<std::string> title;
    std::optional<std::string> track;
    std::vector<Notice::Kind> notices;
    std::vector<int> volumes;
    int stateChanges = 0;
    int seeks = 0;

    void watch(PlayerEngine& e) {
        QObject::connect(&e, &PlayerEngine::listChanged, [this] { listChanged = true; });
        QObject::connect(&e, &PlayerEngine::entryDeleted, [this](int row) { deletedRow = row; });
        QObject::connect(&e, &PlayerEngine::selectionChanged,
                         [this](int row) { selectedRow = row; });
        QObject::connect(&e, &PlayerEngine::progressChanged, [this](int32_t p, int32_t l) {
            progress = Times{p, l};
        });
        QObject::connect(&e, &PlayerEngine::listEnded, [this] { listEnded = true; });
        QObject::connect(&e, &PlayerEngine::timesReported, [this](int32_t p, int32_t l) {
            times = Times{p, l};
        });
        QObject::connect(&e, &PlayerEngine::titleChanged,
                         [this](const std::string& t) { title = t; });
        QObject::connect(&e, &PlayerEngine::trackShown,
                         [this](const std::string& t) { track = t; });
        QObject::connect(&e, &PlayerEngine::noticed,
                         [this](const Notice& n) { notices.push_back(n.kind); });
        QObject::connect(&e, &PlayerEngine::volumeChanged,
                         [this](int level) { volumes.push_back(level); });
        QObject::connect(&e, &PlayerEngine::stateChanged, [this] { ++stateChanges; });
        QObject::connect(&e, &PlayerEngine::seeked, [this] { ++seeks; });
    }
};

// An engine on fake services of its own, with a stepped timer.
struct OwnEngine {
    FakeMci mci;
    MediaSystem media{mci};
    FakeVolume volume;
    FakeShare share;
    PlayerEngine engine{EngineServices{media, volume, share, "/opt/vuro/vuro", steppedTimer}};
    Shown shown;

    explicit OwnEngine(const decltype(FakeMci::lengths)& lengths) {
        mci.lengths = lengths;
        shown.watch(engine);
    }
    ~OwnEngine() { QCoreApplication::processEvents(); }
    // Started with `entries` as the list, looping or not, and playing `row`.
    void playFrom(std::vector<std::string> entries, int row, bool loop) {
        engine.start({});
        engine.replaceList(std::move(entries));
        if (loop) engine.run(PlayerCommand::ToggleLoop);
        engine.selectRow(row);
        tick();
    }
    // One beat of Tm1: none while it is stopped.
    void tick() {
        if (engine.Tm1Enabled()) engine.Tm1Timer();
        QCoreApplication::processEvents();
    }
    std::string playingName() { return mci.current() ? mci.current()->name : ""; }
};

const std::map<std::string, int32_t> kLengths = {
    {"/m/a.mp3", 2000}, {"/m/b.mp3", 3000}, {"/m/c.mp3", 1000}, {"/m/d.mp3", 1500}};

class EngineTest : public ::testing::Test {
  protected:
    OwnEngine own{kLengths};
    FakeMci& mci = own.mci;
    PlayerEngine& engine = own.engine;
    Shown& shown = own.shown;

    void SetUp() override { engine.start({}); }
    void settle() { QCoreApplication::processEvents(); }
    void list(std::vector<std::string> entries) { engine.replaceList(std::move(entries)); }
    void tick() { own.tick(); }
    std::string playingName() { return own.playingName(); }
    void playToEnd() {
        mci.advance(1000000);
        tick();  // sees the end
    }
};

TEST_F(EngineTest, TwoItemsWithoutLoopingPlayInOrderThenStop) {
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
    EXPECT_TRUE(engine.trackOpen());
    EXPECT_EQ(shown.selectedRow, 0);
    EXPECT_EQ(shown.title, "a.mp3");
    EXPECT_EQ(shown.track, "/m/a.mp3");
    EXPECT_EQ(shown.times, Shown::Times(0, 2000));  // the open's successful report

    playToEnd();
    EXPECT_FALSE(engine.trackOpen());
    EXPECT_EQ(engine.trackNo(), 1);
    EXPECT_EQ(shown.selectedRow, 1);
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");
    playToEnd();
    EXPECT_EQ(shown.selectedRow, -1);  // past the end: nothing selected
    tick();
    EXPECT_TRUE(shown.listEnded);
    EXPECT_FALSE(engine.playing());
    EXPECT_EQ(engine.trackNo(), 0);

    engine.run(PlayerCommand::Play);  // play again starts at the top
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
}

TEST_F(EngineTest, LoopingWrapsToTheFirstItem) {
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.run(PlayerCommand::ToggleLoop);
    engine.run(PlayerCommand::Play);
    tick();
    playToEnd();
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");
    playToEnd();
    EXPECT_EQ(engine.trackNo(), 0);
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
    EXPECT_TRUE(engine.playing());
}

TEST_F(EngineTest, PreviousAndNextStepAndClamp) {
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
        OwnEngine row(kLengths);
        FakeMci& fresh = row.mci;
        PlayerEngine& one = row.engine;
        row.playFrom({"/m/a.mp3", "/m/b.mp3"}, c.startItem, c.loop);
        ASSERT_TRUE(one.trackOpen());
        c.previous ? one.run(PlayerCommand::Previous) : one.run(PlayerCommand::Next);
        EXPECT_EQ(one.stepDir(), c.previous ? -1 : 1);
        row.tick();
        EXPECT_EQ(one.stepDir(), 1);
        row.tick();
        if (c.expectedNext < 0) {
            EXPECT_FALSE(one.playing());
            EXPECT_TRUE(row.shown.listEnded);
        } else {
            EXPECT_EQ(fresh.current()->name, one.entries()[c.expectedNext]);
        }
        QCoreApplication::processEvents();
    }
}

TEST_F(EngineTest, ButtonsActOnlyInTheirState) {
    // With nothing open, previous, next, stop and pause change nothing and send nothing.
    list({"/m/a.mp3", "/m/b.mp3"});
    const size_t before = mci.commands.size();
    engine.run(PlayerCommand::Previous);
    engine.run(PlayerCommand::Next);
    engine.run(PlayerCommand::Stop);
    engine.run(PlayerCommand::Pause);
    EXPECT_EQ(mci.commands.size(), before);
    EXPECT_FALSE(engine.playing());
    EXPECT_EQ(engine.stepDir(), 1);

    engine.run(PlayerCommand::Play);
    tick();
    engine.run(PlayerCommand::Pause);
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PAUSE));
    EXPECT_FALSE(engine.playing());
    engine.run(PlayerCommand::Play);
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PLAY));
    mci.advance(500);
    engine.run(PlayerCommand::Stop);
    EXPECT_EQ(mci.current()->position, 0);
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_STOP));
    EXPECT_FALSE(engine.playing());
}

TEST_F(EngineTest, EmptyListEndsAtOnce) {
    engine.run(PlayerCommand::Play);
    tick();
    EXPECT_FALSE(engine.playing());
    EXPECT_TRUE(shown.listEnded);
    EXPECT_TRUE(mci.opened.empty());
}

TEST_F(EngineTest, AnItemThatCannotBeOpenedIsReportedOnce) {
    list({"/m/a.mp3", "/m/broken.xyz"});
    engine.selectRow(1);
    engine.Tm1Timer();
    engine.Tm1Timer();  // the sequencer stopped; a stray tick must not report again
    EXPECT_EQ(shown.notices, std::vector{Notice::Kind::OpenFailed});
    EXPECT_FALSE(engine.playing());
    EXPECT_FALSE(engine.trackOpen());
    EXPECT_EQ(engine.trackNo(), 1);
    EXPECT_EQ(shown.selectedRow, 1);
    EXPECT_EQ(shown.title, "broken.xyz");
    EXPECT_FALSE(engine.MP.IsOpen());
}

TEST_F(EngineTest, ChoosingARowWhilePlayingPlaysItNext) {
    list({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    engine.selectRow(3);
    EXPECT_EQ(engine.trackNo(), 2);
    tick();  // sees the end the choice sought to
    tick();
    EXPECT_EQ(playingName(), "/m/d.mp3");
}

TEST_F(EngineTest, ChoosingARowWhileIdleOpensItOnTheNextTick) {
    list({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    engine.selectRow(2);
    EXPECT_TRUE(engine.playing());
    tick();
    EXPECT_EQ(playingName(), "/m/c.mp3");
}

// Each tick reports where the open track stands; the window makes the texts and the marker.
TEST_F(EngineTest, EachTickReportsThePositionAndLength) {
    list({"/m/a.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    for (int32_t position : {250, 750, 1000, 0}) {
        mci.current()->position = position;
        engine.Tm1Timer();
        EXPECT_EQ(shown.progress, Shown::Times(position, 2000));
    }
}

TEST_F(EngineTest, TrackWithoutLengthNeitherFailsNorEndsEarly) {
    mci.lengths["/m/stream.mp3"] = 0;
    list({"/m/stream.mp3", "/m/a.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    mci.current()->mode = MCI_MODE_PLAY;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(engine.trackOpen());
    EXPECT_EQ(playingName(), "/m/stream.mp3");
    mci.current()->mode = MCI_MODE_STOP;  // its playback ended
    tick();
    tick();
    EXPECT_EQ(playingName(), "/m/a.mp3");
}

TEST_F(EngineTest, SuccessfulReportWithNoDeviceOpenChangesNothing) {
    // The close before a failed open reports success after the open has failed.
    list({"/m/a.mp3", "/m/broken.xyz"});
    engine.run(PlayerCommand::Play);
    tick();
    playToEnd();
    shown = {};
    tick();
    settle();
    EXPECT_FALSE(engine.MP.IsOpen());
    EXPECT_FALSE(shown.times);
    EXPECT_EQ(shown.notices, std::vector{Notice::Kind::OpenFailed});
}

// The channel chosen in the menu holds for every track the sequencer opens, not only the one
// playing when it was chosen.
TEST_F(EngineTest, TheChosenChannelHoldsForEveryTrackOpened) {
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.setChannel(AudioChannel::Left);
    EXPECT_EQ(mci.strings,
              (std::vector<std::string>{"set all audio all off", "set all audio left on"}));
    engine.run(PlayerCommand::Play);
    tick();
    playToEnd();
    mci.strings.clear();
    tick();
    ASSERT_EQ(playingName(), "/m/b.mp3");
    EXPECT_EQ(mci.strings,
              (std::vector<std::string>{"set all audio all off", "set all audio left on"}));

    engine.setChannel(AudioChannel::Stereo);
    playToEnd();
    mci.strings.clear();
    engine.run(PlayerCommand::ToggleLoop);
    tick();
    tick();
    EXPECT_TRUE(mci.strings.empty());  // stereo is where every device starts
}

TEST_F(EngineTest, SeekByStaysWithinTheOpenTrack) {
    list({"/m/b.mp3"});
    engine.seekBy(5000);  // nothing open: nothing to move
    engine.run(PlayerCommand::Play);
    tick();
    const std::pair<int32_t, int32_t> cases[] = {
        {1000, 1000}, {5000, 2999}, {-800, 2199}, {-5000, 0}};
    for (const auto& [by, expected] : cases) {
        engine.seekBy(by);
        EXPECT_EQ(mci.current()->position, expected) << by;
        EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PLAY)) << by;
    }
    tick();
    EXPECT_TRUE(engine.trackOpen());  // never sought onto its end
}

TEST_F(EngineTest, AnswersReplaceTheListOrGiveAMessage) {
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.receiveAnswer("NoneFile", "10.0.0.2");
    EXPECT_EQ(shown.notices, std::vector{Notice::Kind::NoRemoteFile});
    EXPECT_EQ(engine.entries().size(), 2u);
    EXPECT_TRUE(mci.uncSources.empty());

    const std::string unc = "\\\\peer\\MYMPGFILE$\\a.mp3";
    shown.listChanged = false;
    engine.receiveAnswer(unc, "10.0.0.2");
    EXPECT_EQ(engine.entries(), std::vector<std::string>{unc});
    EXPECT_TRUE(shown.listChanged);
    EXPECT_EQ(engine.trackNo(), 0);
    EXPECT_TRUE(engine.playing());
    EXPECT_EQ(mci.uncSources,
              (std::vector<std::pair<std::string, std::string>>{{unc, "10.0.0.2"}}));
}

TEST_F(EngineTest, DeletingTakesTheSelectedRowOnly) {
    list({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    for (int none : {-1, 3}) {
        engine.deleteRow(none);
        EXPECT_FALSE(shown.deletedRow) << none;
    }
    engine.deleteRow(1);
    EXPECT_EQ(shown.deletedRow, 1);
    EXPECT_EQ(shown.selectedRow, -1);  // a second press must not delete the next one unseen
    EXPECT_EQ(engine.entries(), (std::vector<std::string>{"/m/a.mp3", "/m/c.mp3"}));
}

// What a tick shows while a track plays on is no news for the remote control; its end, a new
// track or a command's answer is.
TEST_F(EngineTest, OnlyATicksProgressIsNoNewsForTheRemoteControl) {
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.run(PlayerCommand::Play);
    const auto newsOfOneTick = [&] {
        const int before = shown.stateChanges;
        engine.Tm1Timer();
        settle();
        return shown.stateChanges > before;
    };
    EXPECT_TRUE(newsOfOneTick());  // opens a track
    mci.advance(500);
    EXPECT_FALSE(newsOfOneTick());
    mci.advance(1000000);
    EXPECT_TRUE(newsOfOneTick());  // sees the end
    engine.selectRow(5);
    EXPECT_TRUE(newsOfOneTick());  // the list has ended
}

}  // namespace

namespace {

TEST_F(EngineTest, TheNextEntryIsCuedThroughEveryChange) {
    struct Case {
        const char* what;
        int startRow;
        bool loop;
        std::function<void(PlayerEngine&)> change;
        std::string cued;  // empty: none, the list ends after this track
    };
    const Case cases[] = {
        {"the entry after the open one", 0, false, nullptr, "/m/b.mp3"},
        {"previous steps back", 2, false, [](PlayerEngine& c) { c.run(PlayerCommand::Previous); },
         "/m/b.mp3"},
        {"previous on the first replays it", 0, true,
         [](PlayerEngine& c) { c.run(PlayerCommand::Previous); }, "/m/a.mp3"},
        {"a click on a row", 0, false, [](PlayerEngine& c) { c.selectRow(3); }, "/m/d.mp3"},
        {"the next entry deleted", 0, false, [](PlayerEngine& c) { c.deleteRow(1); }, "/m/c.mp3"},
        {"the last entry without looping", 3, false, nullptr, ""},
        {"looping turned on at the last entry", 3, false,
         [](PlayerEngine& c) { c.run(PlayerCommand::ToggleLoop); }, "/m/a.mp3"},
        {"looping turned off at the last entry", 3, true,
         [](PlayerEngine& c) { c.run(PlayerCommand::ToggleLoop); }, ""},
        {"a new list", 1, false,
         [](PlayerEngine& c) {
             c.replaceList({"/m/d.mp3", "/m/c.mp3", "/m/a.mp3"});
         },
         "/m/a.mp3"},
        {"files chosen in the dialog", 1, false,
         [](PlayerEngine& c) {
             c.openFiles({"/m/d.mp3", "/m/c.mp3"});
         },
         "/m/c.mp3"},
        {"stop keeps it", 0, false, [](PlayerEngine& c) { c.run(PlayerCommand::Stop); },
         "/m/b.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnEngine row(kLengths);
        FakeMci& fresh = row.mci;
        PlayerEngine& one = row.engine;
        row.playFrom({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"}, c.startRow, c.loop);
        ASSERT_TRUE(one.trackOpen());
        if (c.change) c.change(one);
        EXPECT_EQ(fresh.currentCue(), c.cued);
        // The cue names what the sequencer then opens.
        if (!one.playing()) one.run(PlayerCommand::Play);
        fresh.advance(1000000);
        row.tick();
        row.tick();
        if (c.cued.empty()) {
            EXPECT_FALSE(one.trackOpen());
        } else {
            EXPECT_EQ(fresh.current()->name, c.cued);
        }
        QCoreApplication::processEvents();
    }
}

TEST_F(EngineTest, ACuedEntryThatAlreadySoundsIsShownByTheTickThatSeesTheEnd) {
    mci.playOnCues = true;
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    mci.advance(1000000);
    tick();  // sees the end, and the next entry plays on: opened in the same tick
    EXPECT_TRUE(engine.trackOpen());
    EXPECT_EQ(playingName(), "/m/b.mp3");
    EXPECT_EQ(shown.title, "b.mp3");
    EXPECT_EQ(shown.selectedRow, 1);
    EXPECT_EQ(mci.currentCue(), "");  // the list ends after it
}

TEST_F(EngineTest, PauseAtTheEndAlsoStopsTheCuedEntryThatAlreadySounds) {
    mci.playOnCues = true;
    list({"/m/a.mp3", "/m/b.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    mci.advance(1000000);  // the end, which no tick has seen yet
    const size_t before = mci.commands.size();
    engine.run(PlayerCommand::Pause);
    EXPECT_FALSE(engine.playing());
    const std::vector<DWORD> sent(mci.commands.begin() + before, mci.commands.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), static_cast<DWORD>(MCI_STOP)), sent.end());
}

TEST_F(EngineTest, ACuedEntryThatCannotOpenGivesTheUsualMessage) {
    list({"/m/a.mp3", "/m/missing.mp3"});
    engine.run(PlayerCommand::Play);
    tick();
    EXPECT_EQ(mci.currentCue(), "/m/missing.mp3");
    playToEnd();
    tick();
    EXPECT_EQ(shown.notices, std::vector{Notice::Kind::OpenFailed});
    EXPECT_FALSE(engine.playing());
    EXPECT_FALSE(engine.trackOpen());
    EXPECT_EQ(engine.trackNo(), 1);
    EXPECT_EQ(shown.selectedRow, 1);
    EXPECT_EQ(shown.title, "missing.mp3");
    EXPECT_FALSE(mci.current());  // closed
}

// An open that takes its time (a slow share, a silent peer) holds neither the tick nor any command:
// the tick answers at once, and what the user asks for meanwhile acts on the track being opened,
// in order, once it has opened or failed.
TEST_F(EngineTest, CommandsDuringAnOpenActOnTheTrackItOpens) {
    struct Case {
        const char* what;
        int row;     // the entry being opened
        bool opens;  // false: it fails
        std::function<void(PlayerEngine&)> meanwhile;
        std::string then;  // what plays after the next ticks; empty: nothing
        bool playing;      // the sequencer still runs afterwards
        DWORD mode;        // the mode of the device left open (0: none open)
    };
    const Case cases[] = {
        {"next moves on from the opened track", 1, true,
         [](PlayerEngine& c) { c.run(PlayerCommand::Next); }, "/m/c.mp3", true, MCI_MODE_PLAY},
        {"previous moves back from it", 1, true,
         [](PlayerEngine& c) { c.run(PlayerCommand::Previous); }, "/m/a.mp3", true, MCI_MODE_PLAY},
        {"a chosen row plays after it", 0, true, [](PlayerEngine& c) { c.selectRow(3); },
         "/m/d.mp3", true, MCI_MODE_PLAY},
        {"stop stops it", 0, true, [](PlayerEngine& c) { c.run(PlayerCommand::Stop); }, "/m/a.mp3",
         false, MCI_MODE_STOP},
        {"pause pauses it", 0, true, [](PlayerEngine& c) { c.run(PlayerCommand::Pause); },
         "/m/a.mp3", false, MCI_MODE_PAUSE},
        {"next then previous both act", 1, true,
         [](PlayerEngine& c) {
             c.run(PlayerCommand::Next);
             c.run(PlayerCommand::Previous);
         },
         "/m/a.mp3", true, MCI_MODE_PLAY},
        {"a chosen row plays after a failed open", 1, false,
         [](PlayerEngine& c) { c.selectRow(2); }, "/m/c.mp3", true, MCI_MODE_PLAY},
        {"stop after a failed open leaves it stopped", 1, false,
         [](PlayerEngine& c) { c.run(PlayerCommand::Stop); }, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnEngine row(kLengths);
        FakeMci& fresh = row.mci;
        PlayerEngine& one = row.engine;
        if (!c.opens) fresh.lengths.erase("/m/b.mp3");
        one.start({});
        one.replaceList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"});
        one.selectRow(c.row);
        fresh.holdOpens = true;

        row.tick();
        ASSERT_EQ(fresh.heldOpens.size(), 1u);
        EXPECT_TRUE(one.trackOpening());
        EXPECT_FALSE(one.trackOpen());
        EXPECT_TRUE(row.shown.notices.empty());
        const size_t sent = fresh.commands.size();
        row.tick();  // answers at once and opens nothing more
        c.meanwhile(one);
        EXPECT_EQ(fresh.heldOpens.size(), 1u);
        EXPECT_EQ(fresh.commands.size(), sent);  // nothing reached a device yet

        fresh.finishHeldOpen();
        EXPECT_FALSE(one.trackOpening());
        EXPECT_EQ(row.shown.title, fileNamePart(one.entries()[c.row]));
        EXPECT_EQ(row.shown.notices,
                  c.opens ? std::vector<Notice::Kind>{} : std::vector{Notice::Kind::OpenFailed});

        // The ticks that follow: any later open answers at once.
        fresh.holdOpens = false;
        for (int i = 0; i < 4 && one.playing(); ++i) {
            fresh.advance(0);
            row.tick();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(fresh.current() ? fresh.current()->name : "", c.then);
        EXPECT_EQ(one.playing(), c.playing);
        EXPECT_EQ(fresh.current() ? fresh.current()->mode : 0, c.mode);
        QCoreApplication::processEvents();
    }
}

// The remote control's own ways to seek and loop, with the engine's conditions: nothing while
// no track is open, a seek past the end is the next track, looping set as it is changes nothing.
TEST_F(EngineTest, TheRemoteControlsSeeksAndLoopKeepTheConditions) {
    list({"/m/a.mp3", "/m/b.mp3"});
    const size_t before = mci.commands.size();
    engine.seekBy(1000, true);
    engine.seekTo(500);
    EXPECT_EQ(mci.commands.size(), before);  // nothing open
    EXPECT_EQ(shown.seeks, 0);

    engine.run(PlayerCommand::Play);
    tick();
    engine.seekTo(1500);
    EXPECT_EQ(mci.current()->position, 1500);
    EXPECT_EQ(shown.seeks, 1);
    engine.seekBy(400, true);
    EXPECT_EQ(mci.current()->position, 1900);
    engine.seekBy(100, true);  // onto the end: the next track
    EXPECT_EQ(engine.stepDir(), 1);
    tick();
    tick();
    EXPECT_EQ(playingName(), "/m/b.mp3");

    const int changes = shown.stateChanges;
    engine.setLooping(false);
    EXPECT_EQ(shown.stateChanges, changes);
    engine.setLooping(true);
    EXPECT_TRUE(engine.looping());
    EXPECT_EQ(mci.currentCue(), "/m/a.mp3");
}

TEST_F(EngineTest, PlayPauseTogglesOnTheSequencersState) {
    list({"/m/a.mp3"});
    engine.run(PlayerCommand::PlayPause);
    EXPECT_TRUE(engine.playing());
    tick();
    engine.run(PlayerCommand::PlayPause);
    EXPECT_FALSE(engine.playing());
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PAUSE));
    engine.run(PlayerCommand::PlayPause);
    EXPECT_EQ(mci.current()->mode, static_cast<DWORD>(MCI_MODE_PLAY));
}

// The volume follows the system's on TM2's beat, except while the bar is dragged; a release or
// the remote control sets it for both channels.
TEST(EngineVolumeTest, FollowsTheSystemAndSetsBothChannels) {
    OwnEngine own(kLengths);
    own.volume.value = 0x1234C0FF;
    own.engine.start({});
    EXPECT_EQ(own.engine.volumeLevel(), 0xC0);
    EXPECT_TRUE(own.engine.TM2Enabled());

    own.engine.TM2Timer();  // nothing new: nothing told
    EXPECT_EQ(own.shown.volumes, std::vector{0xC0});
    own.volume.value = 0x00004000;
    own.engine.TM2Timer();
    EXPECT_EQ(own.shown.volumes, (std::vector{0xC0, 0x40}));

    own.engine.beginVolumeDrag();
    EXPECT_FALSE(own.engine.TM2Enabled());
    own.engine.endVolumeDrag(200);
    EXPECT_TRUE(own.engine.TM2Enabled());
    EXPECT_EQ(own.volume.writes, std::vector<uint32_t>{(200u << 8) | (200u << 24)});
    own.engine.setVolume(300);  // clamped
    EXPECT_EQ(own.engine.volumeLevel(), PlayerEngine::kVolumeMax);
    EXPECT_EQ(own.volume.writes.back(), (255u << 8) | (255u << 24));
}

// The menu's marks are the engine's: the rate mark moves alone, a channel also reaches every
// open device, the CD door goes to the CD device; failures of the strings change no mark.
TEST_F(EngineTest, TheMenusCommandsMoveTheMarksAndSendTheirStrings) {
    std::vector<std::string> marks;
    QObject::connect(&engine, &PlayerEngine::sampleRateChanged, [&](SampleRateMark r) {
        marks.push_back(r == SampleRateMark::Hz22050 ? "22050" : "44100");
    });
    QObject::connect(&engine, &PlayerEngine::channelChanged, [&](AudioChannel c) {
        marks.push_back(c == AudioChannel::Right  ? "right"
                        : c == AudioChannel::Left ? "left"
                                                  : "stereo");
    });
    struct Case {
        PlayerCommand command;
        std::vector<std::string> strings;
        std::vector<std::string> marks;
    };
    const Case cases[] = {
        {PlayerCommand::Rate22050, {}, {"22050"}},
        {PlayerCommand::Rate44100, {}, {"44100"}},
        {PlayerCommand::RightChannel,
         {"set all audio all off", "set all audio right on"},
         {"right"}},
        {PlayerCommand::Stereo, {"set all audio all on"}, {"stereo"}},
        {PlayerCommand::OpenCdDoor, {"Set cdaudio door open"}, {}},
        {PlayerCommand::CloseCdDoor, {"Set cdaudio door closed"}, {}},
    };
    for (const Case& c : cases) {
        mci.strings.clear();
        marks.clear();
        engine.run(c.command);
        EXPECT_EQ(mci.strings, c.strings);
        EXPECT_EQ(marks, c.marks);
    }
    EXPECT_EQ(engine.sampleRate(), SampleRateMark::Hz44100);
    EXPECT_EQ(engine.channel(), AudioChannel::Stereo);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
