// Start-up: the window as laid out, FormCreate's state, the program folder, the first argument,
// and the program-wide error box.
#include "PlayerHarness.h"

namespace {

class StartupTest : public PlayerTest {};

TEST_F(StartupTest, WithoutArgumentsTheMainPanelAloneWaits) {
    volume.value = 0x00003400;
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(303, 93));
    EXPECT_TRUE(window->listpan->isHidden());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->ListBox->Count(), 0);
    EXPECT_FALSE(engine->Tm1Enabled());
    EXPECT_TRUE(engine->TM2Enabled());
    EXPECT_EQ(window->ProgressBar1->Position(), 0x34);  // bits 8..15 of the volume read
    EXPECT_EQ(engine->stepDir(), 1);
    EXPECT_FALSE(engine->trackOpen());
    EXPECT_FALSE(engine->looping());
    EXPECT_EQ(window->showhint->text().toStdString(), "rarivadari.26");
    EXPECT_EQ(window->Abar->text().toStdString(), ">");
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(window->geometry().topLeft(), QPoint(198, 105));
}

// One file is the design's first argument; several are the list, played from the first.
TEST_F(StartupTest, EveryFileNamedIsQueuedInOrder) {
    const std::vector<std::string> cases[] = {
        {"/m/first one.mp3"},
        {"/m/first one.mp3", "/m/second.mp3", "/m/third.wav"},
    };
    for (const auto& files : cases) {
        start(files);
        EXPECT_EQ(engine->entries(), files);
        ASSERT_EQ(window->ListBox->Count(), static_cast<int>(files.size()));
        EXPECT_EQ(window->ListBox->Entry(0), files.front());
        EXPECT_EQ(engine->trackNo(), 0);
        EXPECT_TRUE(engine->Tm1Enabled());
        EXPECT_EQ(window->showname->text().toStdString(), "");  // FileName is still empty
        EXPECT_TRUE(mci.opened.empty());                        // the first tick opens it
    }
    mci.lengths = {{"/m/first one.mp3", 1000}, {"/m/second.mp3", 1000}, {"/m/third.wav", 1000}};
    tick();
    EXPECT_EQ(mci.opened, std::vector<std::string>{"/m/first one.mp3"});
}

TEST_F(StartupTest, ProgramFolderEndsInOneSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/vuro/vuro", "/opt/vuro/"},
        {"/usr/local/bin/vuro", "/usr/local/bin/"},
        {"/vuro", "/"},
        {"/home/李/播放器 目录/vuro", "/home/李/播放器 目录/"},
    };
    for (const auto& [program, folder] : cases) {
        start({}, program);
        EXPECT_EQ(engine->appPath(), folder) << program;
    }
}

TEST(ErrorBoxText, FullStopAddedAfterBytesThatSortAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"No MCI device open", "No MCI device open."},
        {"Error 42", "Error 42."},
        {"媒体", "媒体."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},
        {"(closed)", "(closed)"},
        {"trailing ", "trailing "},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(errorBoxText(message), shown) << message;
}

// The box is modal, but the window's timers and the media notifications go on behind it, and
// what the failed handler changed before the error stays changed.
TEST_F(StartupTest, ErrorBoxKeepsTimersRunningAndTheHandlersChanges) {
    makePlayer({}, "/opt/vuro/vuro", makeEventLoopTimer);
    mci.lengths = {{"/m/a.mp3", 5000}};
    setList({"/m/a.mp3"});
    int pollsDuringBox = 0;
    auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
    app->errorReporter = [&](const QString& text) {
        dialogs.errors.push_back(text);
        const auto before = volume.reads;
        QTest::qWait(900);  // the box's own loop
        pollsDuringBox = static_cast<int>(volume.reads - before);
    };
    engine->run(PlayerCommand::Play);  // started, but nothing open yet: stop raises
    QTest::mousePress(window->mainboard, Qt::LeftButton, {}, QPoint(158, 78));
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_GE(pollsDuringBox, 1);
    // The tick that ran behind the box opened the track.
    EXPECT_EQ(mci.opened.size(), 1u);
    EXPECT_TRUE(engine->trackOpen());
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
