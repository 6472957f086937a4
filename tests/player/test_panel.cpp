// The main panel through real mouse events on the real widgets: hot-region bounds, transport
// buttons, hints and cursors, the window drag and the pop-up menu.
#include <QMenu>

#include "PlayerHarness.h"

namespace {

// The window is shown and exposed so that real mouse events reach mainboard. The fake tracks are
// 1000 ms and 3000 ms long.
class PanelTest : public PlayerTest {
  protected:
    void SetUp() override {
        start();
        mci.lengths = {{"/m/a.mp3", 1000}, {"/m/b.mp3", 3000}};
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Press, release and settle, so that the handler's queued effects are done before any check.
    void press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(window->mainboard, button, {}, QPoint(x, y));
        QTest::mouseRelease(window->mainboard, button, {}, QPoint(x, y));
        settle();
    }
    // Leaves the button held, as the drag tests and the pop-up menu need.
    void pressOnly(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(window->mainboard, button, {}, QPoint(x, y));
    }
    // Sends a move event straight to mainboard with both its local and global points; held buttons
    // make it a move during a drag.
    void hover(int x, int y, Qt::MouseButtons held = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y),
                         window->mainboard->mapToGlobal(QPointF(x, y)), Qt::NoButton, held, {});
        QApplication::sendEvent(window->mainboard, &move);
    }
    void playFirstTrack() {
        setList({"/m/a.mp3", "/m/b.mp3"});
        engine->run(PlayerCommand::Play);
        tick();
        ASSERT_TRUE(engine->trackOpen());
    }
    int32_t devicePosition() { return mci.current()->position; }
};

// Only x from 141 to 274 seeks; 140 and 275 lie outside the bar. With the 1000 ms first track, x =
// 174 gives 1000 × 34 / 135 = 251.85, which rounds to 252.
TEST_F(PanelTest, SeekBarBoundsAndRounding) {
    playFirstTrack();
    struct Case {
        int x;
        bool seeks;
        int32_t target;  // 1000 x (X - 140) / 135, rounded
    };
    const Case cases[] = {
        {140, false, 0},  {141, true, 7},  // 7.41
        {174, true, 252},                  // 251.85
        {274, true, 993},                  // 992.59: never the very end
        {275, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Set before every press, so a press that does not seek leaves 7.
        mci.current()->position = 7;
        press(c.x, 44);
        EXPECT_EQ(devicePosition(), c.seeks ? c.target : 7);
        if (c.seeks) {
            EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
        }
    }
}

// The playlist button reacts at x = 140 but not at 141. Showing the panel changes the window from
// 303 × 93 to 304 × 293, and hiding the panel gives back 303 × 93.
TEST_F(PanelTest, PlaylistButtonBoundsAndRowsThatStartADrag) {
    press(140, 57);
    EXPECT_FALSE(window->listpan->isHidden());
    EXPECT_EQ(window->size(), QSize(304, 293));
    window->listpan->hide();
    EXPECT_EQ(window->size(), QSize(303, 93));
    press(141, 57);
    EXPECT_TRUE(window->listpan->isHidden());

    // Rows 74 and 82 start a window drag. dragOffset is measured from the press point, so 5 pixels
    // down gives (0, 5).
    for (int y : {74, 82}) {
        SCOPED_TRACE(y);
        pressOnly(200, y);
        EXPECT_TRUE(engine->dragging());
        EXPECT_EQ(engine->dragOffset(200, y + 5), std::make_pair(0, 5));
        QTest::mouseRelease(window->mainboard, Qt::LeftButton, {}, QPoint(200, y));
        EXPECT_FALSE(engine->dragging());
    }
    pressOnly(195, 78);  // play, inside the button row: no drag
    EXPECT_FALSE(engine->dragging());
    QTest::mouseRelease(window->mainboard, Qt::LeftButton, {}, QPoint(195, 78));
}

// With no open track, both buttons leave stepDir at 1, start no timer and do no MCI work.
TEST_F(PanelTest, PreviousAndNextNeedAnOpenTrack) {
    setList({"/m/a.mp3"});
    press(135, 78);  // previous
    press(255, 78);  // next
    EXPECT_EQ(engine->stepDir(), 1);
    EXPECT_TRUE(mci.commands.empty() || mci.devices.empty());
    EXPECT_FALSE(engine->Tm1Enabled());
}

TEST_F(PanelTest, PreviousOnTheFirstTrackReplaysIt) {
    playFirstTrack();
    press(135, 78);
    EXPECT_EQ(engine->stepDir(), -1);
    tick();  // the end
    tick();  // opens again
    EXPECT_EQ(mci.current()->name, "/m/a.mp3");
    EXPECT_EQ(mci.opened.size(), 2u);
}

TEST_F(PanelTest, NextWhilePausedThenPlayRestartsTheTrack) {
    playFirstTrack();
    mci.advance(400);
    press(232, 78);  // pause
    EXPECT_FALSE(engine->Tm1Enabled());
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PAUSE);
    // The position becomes the track's length of 1000 ms, but with Tm1 off no tick sees the end.
    press(255, 78);  // next: seeks to the end, no tick comes to see it
    EXPECT_EQ(devicePosition(), 1000);
    press(195, 78);  // play: rewinds a track standing at its end
    EXPECT_TRUE(engine->Tm1Enabled());
    EXPECT_EQ(mci.current()->name, "/m/a.mp3");
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
    EXPECT_EQ(devicePosition(), 0);
    // Running well past the end and then two ticks moves on to b.mp3, as at any track end.
    mci.advance(100000);
    tick();
    tick();
    EXPECT_EQ(mci.current()->name, "/m/b.mp3");
}

// Stop seeks to 0, turns Tm1 off and keeps the device open. Play then resumes the same device
// without a second open.
TEST_F(PanelTest, StopSeeksToTheStartAndPlayResumesTheSameTrack) {
    playFirstTrack();
    mci.advance(500);
    press(158, 78);
    EXPECT_FALSE(engine->Tm1Enabled());
    EXPECT_EQ(devicePosition(), 0);
    EXPECT_TRUE(engine->trackOpen());
    press(158, 78);  // stop again does nothing while Tm1 is off
    press(195, 78);
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
    EXPECT_EQ(mci.opened.size(), 1u);
}

// Play has been run but no tick has opened a device. Stop and pause ask the MCI for a device, and
// the error box appears before either handler changes state.
TEST_F(PanelTest, StopOrPauseBeforeTheFirstTickReportsTheDeviceError) {
    setList({"/m/a.mp3"});
    for (int x : {158, 232}) {
        SCOPED_TRACE(x);
        dialogs.errors.clear();
        engine->run(PlayerCommand::Play);
        press(x, 78);
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_EQ(dialogs.errors[0].toStdString(), "No MCI device open.");
        EXPECT_TRUE(engine->Tm1Enabled());  // the handler ended before it changed anything
    }
}

// The chosen names replace the list while the open track plays on. trackNo is 0 and the name label
// still shows the open track's file. When that track ends, entry 1 of the new list (a.mp3) plays
// next.
TEST_F(PanelTest, ChoosingFilesWhileATrackPlaysLetsItPlayOn) {
    playFirstTrack();
    dialogs.openAnswers.push_back(std::vector<std::string>{"/m/b.mp3", "/m/a.mp3"});
    press(278, 78);
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0].title.toStdString(), "选择媒体文件...");
    EXPECT_EQ(dialogs.openRequests[0].filter.toStdString(), "所有文件|*.*");
    EXPECT_EQ(window->ListBox->Entry(0), "/m/b.mp3");
    EXPECT_EQ(engine->trackNo(), 0);
    EXPECT_EQ(label(window->showname), "/m/a.mp3");  // FileName of the open track
    EXPECT_TRUE(engine->trackOpen());
    EXPECT_EQ(mci.current()->mode, MCI_MODE_PLAY);
    mci.advance(100000);
    tick();
    tick();
    EXPECT_EQ(mci.current()->name, "/m/a.mp3");  // entry 1 of the new list
    // openAnswers is now empty, which the harness treats as cancelled. The dialog opens pre-filled
    // with the first name of the last choice.
    press(278, 78);  // cancelled: nothing changes, last choice pre-filled
    EXPECT_EQ(dialogs.openRequests[1].fileName, "/m/b.mp3");
    EXPECT_EQ(window->ListBox->Count(), 2);
}

// The hint is read on each hover, so after a toggle it shows the text for the new state.
TEST_F(PanelTest, LoopButtonTogglesAndItsHintFollows) {
    hover(36, 78);
    EXPECT_EQ(window->showhint->text().toStdString(), "循环播放");
    press(36, 78);
    EXPECT_TRUE(engine->looping());
    hover(36, 78);
    EXPECT_EQ(window->showhint->text().toStdString(), "停止循环");
    press(36, 78);
    EXPECT_FALSE(engine->looping());
}

// Rows marked trackIsOpen run only after playFirstTrack, because the seek bar hint and cursor
// depend on an open track. Label1 and Label2 show the pointer's local x and y.
TEST_F(PanelTest, HintsAndCursorsFollowThePointer) {
    struct Case {
        int x, y;
        bool trackIsOpen;
        const char* hint;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {200, 44, false, "VARIVARODO", Qt::ArrowCursor},  // seek bar needs an open track
        {200, 44, true, "单击这里", Qt::SizeHorCursor},
        {140, 44, true, "VARIVARODO", Qt::ArrowCursor},
        {140, 57, false, "打开曲目列表", Qt::PointingHandCursor},
        {141, 57, false, "VARIVARODO", Qt::ArrowCursor},
        {292, 10, false, "关闭播放器", Qt::PointingHandCursor},
        {135, 78, false, "上一曲", Qt::PointingHandCursor},
        {158, 78, false, "停止播放", Qt::PointingHandCursor},
        {195, 78, false, "播放曲目", Qt::PointingHandCursor},
        {232, 78, false, "暂停播放", Qt::PointingHandCursor},
        {255, 78, false, "下一曲", Qt::PointingHandCursor},
        {278, 78, false, "选择曲目", Qt::PointingHandCursor},
        {278, 82, false, "VARIVARODO", Qt::ArrowCursor},
        {60, 30, false, "VARIVARODO", Qt::ArrowCursor},
    };
    for (const bool open : {false, true}) {
        if (open) playFirstTrack();
        for (const Case& c : cases) {
            if (c.trackIsOpen != open) continue;
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            hover(c.x, c.y);
            EXPECT_EQ(window->showhint->text().toStdString(), c.hint);
            EXPECT_EQ(window->mainboard->cursor().shape(), c.cursor);
            EXPECT_EQ(window->Label1->text().toInt(), c.x);
            EXPECT_EQ(window->Label2->text().toInt(), c.y);
        }
    }
    // The minimise widget lies over mainboard and gets its own move event, so its hint is set by
    // that widget, not by the panel's regions.
    QMouseEvent over(QEvent::MouseMove, QPointF(5, 5), window->showmini->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(window->showmini, &over);
    EXPECT_EQ(window->showhint->text().toStdString(), "最小化");
}

// Pressing at (60, 10) and moving to (73, 4) moves the window by (13, -6).
TEST_F(PanelTest, DragMovesTheWindowByThePointersMovement) {
    const QPoint start = window->pos();
    pressOnly(60, 10);
    hover(73, 4, Qt::LeftButton);
    EXPECT_EQ(window->pos(), start + QPoint(13, -6));
    // The pointer has not moved on the screen since: it is back at the press point locally.
    hover(60, 10, Qt::LeftButton);
    EXPECT_EQ(window->pos(), start + QPoint(13, -6));
    // After the release, moves no longer move the window.
    QTest::mouseRelease(window->mainboard, Qt::LeftButton, {}, QPoint(60, 10));
    hover(80, 20);
    EXPECT_EQ(window->pos(), start + QPoint(13, -6));
}

// One right press both plays and pops up PM; hide closes the menu so later tests start without it.
TEST_F(PanelTest, RightClickOnPlayPlaysAndOpensTheMenu) {
    setList({"/m/a.mp3"});
    pressOnly(195, 78, Qt::RightButton);
    EXPECT_TRUE(engine->Tm1Enabled());
    EXPECT_TRUE(window->PM.isVisible());
    window->PM.hide();
}

// A right press on a drag row starts a drag, but the release goes to the menu. Dismissing the menu
// must end the drag, or later moves would still move the window.
TEST_F(PanelTest, DragStartedByTheMenusRightClickEndsWithTheMenu) {
    const QPoint start = window->pos();
    pressOnly(60, 30, Qt::RightButton);  // the release goes to the menu
    EXPECT_TRUE(engine->dragging());
    ASSERT_TRUE(window->PM.isVisible());
    window->PM.hide();  // dismissed
    EXPECT_FALSE(engine->dragging());
    hover(90, 40);
    EXPECT_EQ(window->pos(), start);
}

// Captions are compared in menu order. An empty caption stands for a separator, whose enabled and
// checked states are not compared. By default the 44100 rate item and the stereo item are checked,
// and two items are disabled.
TEST_F(PanelTest, MenuItemsAsDesigned) {
    struct Item {
        const char* caption;
        bool enabled, checked;
    };
    const Item expected[] = {
        {"功能菜单", false, false},     {"", true, false},       {"弹出光驱", true, false},
        {"关上光驱", true, false},      {"", true, false},       {"精密44100赫兹", true, true},
        {"正常22050赫兹", true, false}, {"", true, false},       {"立体声", true, true},
        {"左声道", true, false},        {"右声道", true, false}, {"", true, false},
        {"广播", true, false},          {"接收", true, false},   {"", true, false},
        {"打开远程文件", false, false}, {"", true, false},       {"格式支持设置", true, false},
        {"设置文件关联", true, false},
    };
    const auto actions = window->PM.actions();
    ASSERT_EQ(actions.size(), std::size(expected));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        const Item& e = expected[i];
        EXPECT_EQ(actions[i]->isSeparator(), *e.caption == 0);
        if (*e.caption == 0) continue;
        EXPECT_EQ(actions[i]->text().toStdString(), e.caption);
        EXPECT_EQ(actions[i]->isEnabled(), e.enabled);
        EXPECT_EQ(actions[i]->isChecked(), e.checked);
    }
}

// The engine reports milliseconds; the window shows the designed texts and the marker's place,
// rounded half to even.
TEST_F(PanelTest, ProgressShowsTimeTextPercentAndMarker) {
    playFirstTrack();
    struct Case {
        int32_t position;
        const char* time;
        const char* caption;
        int left;
    };
    const Case cases[] = {
        {125, "当前 0:0:0", "12%", 157},   // 0.125: 12.5 -> 12, 156.875 -> 157
        {375, "当前 0:0:0", "38%", 191},   // 0.375: 37.5 -> 38, 190.625 -> 191
        {500, "当前 0:0:0", "50%", 208},   // 0.5: 207.5 -> 208
        {999, "当前 0:0:0", "100%", 275},  // 99.9 -> 100
        {0, "当前 0:0:0", "0%", 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        mci.current()->position = c.position;
        tick();
        EXPECT_EQ(label(window->Label3), c.time);
        EXPECT_EQ(label(window->Abar), c.caption);
        EXPECT_EQ(window->Abar->x(), c.left);
    }
}

// Fractions of a second are dropped and fields are not padded; 3725000 ms is 1 h, 2 min and 5 s.
TEST(TimeTextTest, HoursMinutesSecondsWithoutLeadingZeros) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0:0:0"},         {999, "0:0:0"},     {59999, "0:0:59"},  {60000, "0:1:0"},
        {3599999, "0:59:59"}, {3600000, "1:0:0"}, {3725000, "1:2:5"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(TimeText(ms), text) << ms;
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
