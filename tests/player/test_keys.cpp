// Keys on the window press the buttons they name, through the buttons' own handlers and
// conditions; the list box keeps the keys it moves its selection with.
#include "PlayerHarness.h"

namespace {

class KeysTest : public PlayerTest {
  protected:
    void SetUp() override {
        start();
        mci.lengths = {{"/m/a.mp3", 20000}, {"/m/b.mp3", 20000}};
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        setList({"/m/a.mp3", "/m/b.mp3"});
        engine->run(PlayerCommand::Play);
        tick();
        ASSERT_TRUE(engine->trackOpen());
        mci.current()->position = 8000;
    }
    // Media keys have no text: sent as a key code alone.
    void key(Qt::Key k, QWidget* on = nullptr) {
        const QString text = k < 0x80 ? QString(QChar(k)).toLower() : QString();
        QTest::sendKeyEvent(QTest::Click, on ? on : window.get(), k, text, Qt::NoModifier);
        settle();
    }
    DWORD mode() { return mci.current()->mode; }
    int32_t position() { return mci.current()->position; }
};

TEST_F(KeysTest, EachKeyPressesItsButton) {
    struct Case {
        Qt::Key key;
        const char* what;
        std::function<bool()> done;
    };
    const auto paused = [this] { return mode() == MCI_MODE_PAUSE && !engine->Tm1Enabled(); };
    const auto stopped = [this] {
        return mode() == MCI_MODE_STOP && position() == 0 && !engine->Tm1Enabled();
    };
    const auto toEnd = [this](int step) {
        return [this, step] { return position() == 20000 && engine->stepDir() == step; };
    };
    const Case cases[] = {
        {Qt::Key_Space, "space pauses while playing", paused},
        {Qt::Key_C, "c pauses", paused},
        {Qt::Key_MediaPause, "the pause key pauses", paused},
        {Qt::Key_MediaTogglePlayPause, "play/pause pauses while playing", paused},
        // XF86AudioPlay: on most keyboards the one play/pause key.
        {Qt::Key_MediaPlay, "the play key pauses while playing", paused},
        {Qt::Key_V, "v stops", stopped},
        {Qt::Key_MediaStop, "the stop key stops", stopped},
        {Qt::Key_Z, "z goes back", toEnd(-1)},
        {Qt::Key_MediaPrevious, "the previous key goes back", toEnd(-1)},
        {Qt::Key_B, "b goes on", toEnd(1)},
        {Qt::Key_MediaNext, "the next key goes on", toEnd(1)},
        {Qt::Key_Left, "left seeks 5 s back",
         [this] { return position() == 3000 && mode() == MCI_MODE_PLAY; }},
        {Qt::Key_Right, "right seeks 5 s on",
         [this] { return position() == 13000 && mode() == MCI_MODE_PLAY; }},
        {Qt::Key_L, "l loops", [this] { return engine->looping(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        key(c.key);
        EXPECT_TRUE(c.done());
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(KeysTest, PlayKeysResumeWhatIsPaused) {
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_X, Qt::Key_MediaPlay, Qt::Key_MediaTogglePlayPause}) {
        SCOPED_TRACE(k);
        key(Qt::Key_C);
        ASSERT_FALSE(engine->Tm1Enabled());
        key(k);
        EXPECT_TRUE(engine->Tm1Enabled());
        EXPECT_EQ(mode(), MCI_MODE_PLAY);
    }
}

TEST_F(KeysTest, TheListBoxKeepsItsSelectionKeys) {
    window->listpan->show();
    window->ListBox->setFocus();
    window->ListBox->SetItemIndex(0);
    key(Qt::Key_Down, window->ListBox);
    EXPECT_EQ(window->ListBox->ItemIndex(), 1);
    EXPECT_EQ(engine->trackNo(), 0);  // the choice plays next: 1 - 1 until the end is seen
    EXPECT_EQ(position(), 20000);
    // The player's own keys still work with the list box focused.
    key(Qt::Key_L, window->ListBox);
    EXPECT_TRUE(engine->looping());
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
