// Files named on the command line or handed over by a later start: media files become the list
// and play from the first at once; .VPL playlists give their entries, and alone they load as the
// choose region loads one.
#include <QTemporaryDir>
#include <fstream>

#include "PlayerHarness.h"

namespace {

using Files = std::vector<std::string>;

// Five tracks of 20000 ms each in the fake MCI, with a temporary folder for playlist files that is
// removed with the fixture.
class NamedFilesTest : public PlayerTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        mci.lengths = {{"/m/playing.mp3", 20000},
                       {"/m/a.mp3", 20000},
                       {"/m/b.mp3", 20000},
                       {"/m/c.mp3", 20000},
                       {"/m/d.mp3", 20000}};
        start();
    }
    // Writes the bytes to a file in the temporary folder and returns its full path.
    std::string playlist(const std::string& name, const std::string& bytes) {
        const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Leaves one track open and playing at 5000 ms. The tests check this position later to show
    // that the track was neither restarted nor moved.
    void playSomething() {
        setList({"/m/playing.mp3"});
        engine->run(PlayerCommand::Play);
        tick();
        ASSERT_TRUE(engine->trackOpen());
        mci.current()->position = 5000;
    }
    // Runs openNamedFiles as a handler would, then settles so that queued work is done before the
    // checks.
    void open(const Files& files) {
        runHandler([&] { engine->openNamedFiles(files); });
        settle();
    }
    QTemporaryDir folder;
};

}  // namespace

TEST_F(NamedFilesTest, PlaylistsAloneLoadAsTheChooseRegionDoes) {
    const std::string one = playlist("one.VPL", "/m/b.mp3\r\n/m/c.mp3\r\n");
    const std::string two = playlist("two.VPL", "/m/d.mp3\r\n");
    // Each row restarts the player, so rows do not share a list or an open track. mci.opened is
    // cleared so that only this row's opens are counted.
    const struct {
        bool playing;
        Files named;
        Files list;
    } cases[] = {
        {false, {one}, {"/m/b.mp3", "/m/c.mp3"}},
        {false, {one, two}, {"/m/b.mp3", "/m/c.mp3", "/m/d.mp3"}},
        {true, {two}, {"/m/d.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named.size());
        start();
        mci.opened.clear();
        if (c.playing) playSomething();
        open(c.named);
        EXPECT_EQ(engine->entries(), c.list);
        EXPECT_EQ(window->ListBox->Count(), static_cast<int>(c.list.size()));
        EXPECT_TRUE(dialogs.errors.empty());
        // What plays goes on; nothing starts.
        EXPECT_EQ(engine->Tm1Enabled(), c.playing);
        EXPECT_EQ(engine->trackOpen(), c.playing);
        if (c.playing) {
            EXPECT_EQ(mci.current()->position, 5000);
        }
        // When a track is playing, the single open is playSomething's own; loading the playlists
        // opens nothing.
        EXPECT_EQ(mci.opened.size(), c.playing ? 1u : 0u);
    }
}

TEST_F(NamedFilesTest, MediaFilesPlayFromTheFirstAtOnceWithPlaylistsInTheirPlace) {
    const std::string list = playlist("mid.VPL", "/m/b.mp3\r\n/m/c.mp3\r\n");
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        start();
        mci.opened.clear();
        if (playing) {
            playSomething();
            mci.opened.clear();
        }
        // The playlist between two media files is replaced in its place by its entries: a, then b
        // and c, then d.
        open({"/m/a.mp3", list, "/m/d.mp3"});
        EXPECT_EQ(engine->entries(), (Files{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"}));
        EXPECT_TRUE(engine->Tm1Enabled());
        // A track playing now is ended at once; the next tick sees its end, the one after opens.
        tick();
        // The second tick opens entry 0 in both cases; with nothing playing, the first tick has
        // nothing to end.
        tick();
        EXPECT_EQ(mci.opened, Files{"/m/a.mp3"});
        EXPECT_TRUE(engine->trackOpen());
        EXPECT_EQ(engine->trackNo(), 0);
    }
}

// The missing playlist gives one error box, and the readable a.mp3 is not added either. The
// playing track keeps its place.
TEST_F(NamedFilesTest, AnUnreadablePlaylistLeavesTheListAsItWas) {
    playSomething();
    open({"/m/a.mp3", folder.filePath("missing.VPL").toStdString()});
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(engine->entries(), Files{"/m/playing.mp3"});
    EXPECT_EQ(mci.current()->position, 5000);
}

// An empty list of names neither replaces the list nor touches the track.
TEST_F(NamedFilesTest, NothingNamedChangesNothing) {
    playSomething();
    open({});
    EXPECT_EQ(engine->entries(), Files{"/m/playing.mp3"});
    EXPECT_EQ(mci.current()->position, 5000);
    EXPECT_TRUE(dialogs.errors.empty());
}

VURO_PLAYER_TEST_MAIN()
