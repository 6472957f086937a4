// The tags of the track the title shows: read on a worker, shown (tooltip and the desktop's
// remote control) when they arrive, dropped when the track is no longer shown. Real files made
// at test time, real TagLib; the device is the fake one.
#include <QFileInfo>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PlayerHarness.h"
#include "platform/base/XdgFolders.h"

namespace fs = std::filesystem;

namespace {

class TagsTest : public PlayerTest {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("vuro-player-tags-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        const std::string d = "'" + dir_.string() + "/";
        run("ffmpeg -v error -y -f lavfi -i color=c=red:s=16x16 -frames:v 1 " + d + "cover.png'");
        run("ffmpeg -v error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.5 -c:a libmp3lame " + d +
            "silence.mp3'");
        run("ffmpeg -v error -y -i " + d + "silence.mp3' -i " + d +
            "cover.png' -map 0 -map 1 -c copy -id3v2_version 3 -metadata title=Alpha "
            "-metadata artist=Ann -metadata:s:v comment='Cover (front)' " +
            d + "a.mp3'");
        run("ffmpeg -v error -y -i " + d +
            "silence.mp3' -c copy -metadata title=Beta "
            "-metadata artist=Bob " +
            d + "b.mp3'");
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    void SetUp() override {
        covers_ = fs::path(xdgCacheHome()) / "vuro";
        fs::remove_all(covers_);
        start();
        QObject::connect(engine.get(), &PlayerEngine::stateChanged,
                         [this] { shownTitles_.push_back(engine->currentTags().title); });
    }
    static void run(const std::string& command) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static std::string path(const char* name) { return (dir_ / name).string(); }
    size_t coverFiles() const {
        std::error_code error;
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(covers_, error)) ++count;
        return count;
    }
    // Opens list entry trackno as the sequencer's tick does, without letting any event in.
    void openNext() {
        engine->run(PlayerCommand::Next);
        engine->Tm1Timer();  // sees the end of the track
        engine->Tm1Timer();  // opens the next one
    }
    bool waitForTitle(const std::string& title, int ms = 10000) {
        return QTest::qWaitFor([&] { return engine->currentTags().title == title; }, ms);
    }

    static fs::path dir_;
    fs::path covers_;
    std::vector<std::string> shownTitles_;
};

fs::path TagsTest::dir_;

}  // namespace

TEST_F(TagsTest, TagsArriveAfterTheTrackIsShownAndALateOneIsDropped) {
    mci.lengths = {{path("a.mp3"), 500}, {path("b.mp3"), 500}};
    setList({path("a.mp3"), path("b.mp3")});
    engine->run(PlayerCommand::Play);
    engine->Tm1Timer();
    ASSERT_TRUE(engine->trackOpen());
    // The tick has returned before any tag was read: the title is the file's name for now.
    EXPECT_EQ(engine->currentTags().title, "a.mp3");
    EXPECT_EQ(engine->currentTags().artist, "");
    EXPECT_EQ(window->showname->toolTip().toStdString(), path("a.mp3"));

    // a.mp3's read has finished once its cover is written; its result is on its way to the
    // window when the next track opens.
    for (int i = 0; i < 2000 && coverFiles() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(coverFiles(), 1u);
    openNext();
    EXPECT_EQ(engine->currentTags().title, "b.mp3");

    ASSERT_TRUE(waitForTitle("Beta"));
    EXPECT_EQ(engine->currentTags().artist, "Bob");
    EXPECT_EQ(window->showname->toolTip().toStdString(), path("b.mp3") + "\nBeta - Bob");
    EXPECT_EQ(std::count(shownTitles_.begin(), shownTitles_.end(), "Alpha"), 0)
        << "the tags of a track no longer shown were shown";
    EXPECT_EQ(shownTitles_.back(), "Beta") << "the remote control was not told";
    EXPECT_EQ(coverFiles(), 0u) << "the dropped track's cover was left behind";
}

TEST_F(TagsTest, ACoverLivesWhileItsTrackIsShown) {
    mci.lengths = {{path("a.mp3"), 500}, {path("b.mp3"), 500}};
    setList({path("a.mp3"), path("b.mp3")});
    engine->run(PlayerCommand::Play);
    engine->Tm1Timer();
    ASSERT_TRUE(waitForTitle("Alpha"));
    ASSERT_TRUE(engine->currentTags().cover);
    const std::string cover = engine->currentTags().cover->path();
    EXPECT_EQ(fs::path(cover).parent_path(), covers_);
    EXPECT_TRUE(fs::exists(cover));
    openNext();
    EXPECT_FALSE(fs::exists(cover)) << "a cover no longer shown stays on disk";
    ASSERT_TRUE(waitForTitle("Beta"));
    window.reset();
    settle();
    EXPECT_EQ(coverFiles(), 0u);
}

TEST_F(TagsTest, AGigabyteOfZerosDoesNotHoldUpTheWindow) {
    const std::string zeros = path("zeros.mp3");
    std::ofstream(zeros).close();
    fs::resize_file(zeros, 1LL << 30);
    mci.lengths = {{zeros, 500}};
    setList({zeros});
    engine->run(PlayerCommand::Play);
    engine->Tm1Timer();
    ASSERT_TRUE(engine->trackOpen());
    EXPECT_EQ(window->showname->text().toStdString(), "zeros.mp3");
    // The window goes on painting while the worker gives up on the file.
    window->showname->repaint();
    // The file's tags, when they come, are its name alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->showname->toolTip().toStdString() == zeros + "\nzeros.mp3"; }, 30000));
    EXPECT_EQ(engine->currentTags().title, "zeros.mp3");
    EXPECT_EQ(engine->currentTags().artist, "");
}

VURO_PLAYER_TEST_MAIN()
