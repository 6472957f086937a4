// The window on the real MCI library and libmpv (null audio output): started with a clip as its
// argument, it plays it, shows its progress and stops at the end of the one-item list.

#include <filesystem>

#include "PlayerHarness.h"
#include "SilentListener.h"

namespace {

std::string clip(const char* name) {
    const char* dir = std::getenv("VURO_TEST_MEDIA");
    return std::string(dir ? dir : ".") + "/" + name;
}

using RealPlayTest = RealPlayerTest;
using testwait::runUntil;
using namespace std::chrono_literals;

TEST_F(RealPlayTest, PlaysTheArgumentToTheEndOfTheList) {
    const std::string path = clip("tone2s.mp3");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    start({path});
    EXPECT_TRUE(engine->Tm1Enabled());
    EXPECT_EQ(window->ListBox->Count(), 1);
    EXPECT_EQ(window->ListBox->Entry(0), path);

    ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 3000ms));
    EXPECT_EQ(window->showname->text().toStdString(), "tone2s.mp3");
    ASSERT_TRUE(runUntil([&] { return window->Label4->text().startsWith("总时 "); }, 2000ms));
    EXPECT_EQ(window->Label4->text().toStdString(), "总时 0:0:2");

    // Mid-track: the marker has left 140 and shows a percentage.
    std::vector<int> lefts;
    runUntil(
        [&] {
            if (window->Abar->text().endsWith('%')) lefts.push_back(window->Abar->x());
            return !engine->trackOpen();
        },
        5000ms);
    ASSERT_GE(lefts.size(), 5u);
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
    EXPECT_GT(lefts.back(), 250);
    EXPECT_LE(lefts.back(), 275);
    EXPECT_EQ(window->Abar->text().toStdString(), "100%");

    ASSERT_TRUE(runUntil([&] { return !engine->Tm1Enabled(); }, 2000ms));
    EXPECT_EQ(window->Label3->text().toStdString(), "当前 0:0:0");
    EXPECT_EQ(window->Abar->text().toStdString(), "<");
    EXPECT_EQ(engine->trackNo(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(RealPlayTest, AFileThatIsNotMediaIsReportedOnce) {
    start({clip("notmedia.mp3")});
    ASSERT_TRUE(runUntil([&] { return !engine->Tm1Enabled(); }, 5000ms));
    QTest::qWait(300);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].toStdString(), "有错误，媒体格式不对或路径不对");
    EXPECT_EQ(window->showname->text().toStdString(), "notmedia.mp3");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(RealPlayTest, ArgumentWithBlanksIsOneEntryWithoutQuotes) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vuro blank test";
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "两 个 字.mp3";
    std::filesystem::copy_file(clip("short05.mp3"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    start({copy.string()});
    EXPECT_EQ(window->ListBox->Count(), 1);
    EXPECT_EQ(window->ListBox->Entry(0), copy.string());
    ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 3000ms));
    EXPECT_EQ(window->showname->text().toStdString(), "两 个 字.mp3");
}

// An entry on a share whose host accepts and then says nothing: the window goes on (its timers,
// its list), a row chosen meanwhile plays after the share's entry has failed with the usual
// message, and nothing is played twice or skipped.
TEST_F(RealPlayTest, TheWindowAnswersWhileAShareDoesNot) {
    SilentListener share("127.0.0.14", 445);
    if (!share.listening()) GTEST_SKIP() << "cannot listen on 127.0.0.14:445 here";
    const std::string remote = "\\\\127.0.0.14\\SHARE\\silent.mp3";
    start({remote, clip("tone2s.mp3")});

    // The open has reached the peer; the window's event loop runs on meanwhile.
    ASSERT_TRUE(runUntil([&] { return share.accepted(); }, 5000ms));
    EXPECT_TRUE(engine->trackOpening());
    window->ListBox->SetItemIndex(1);
    window->ListBoxClick();
    QTest::qWait(250);  // a few of the window's ticks
    EXPECT_TRUE(engine->trackOpening());
    EXPECT_TRUE(dialogs.messages.empty());

    share.close();
    ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 15000ms));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].toStdString(), "有错误，媒体格式不对或路径不对");
    EXPECT_EQ(window->showname->text().toStdString(), "tone2s.mp3");
    EXPECT_EQ(engine->trackNo(), 1);
    EXPECT_EQ(window->ListBox->ItemIndex(), 1);
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
