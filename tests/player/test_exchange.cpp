// The broadcast and receive exchange of one window against raw loopback sockets that play the
// other player: what the broadcaster answers and to whom, and which incoming lines may touch the
// receiver's list. The window holds the real ports 8888 and 8889.
#include <fstream>
#include <thread>

#include "PlayerHarness.h"
#include "net/Sockets.h"
#include "platform/system/ComputerName.h"
#include "test_exchange_support.h"

using namespace exchangetest;

namespace {

const QString kNoBroadcast = QString::fromUtf8("远程没有设置网络播放!");

// A file in a fresh folder that the share's guest may read (the fake device needs no content).
std::string guestReadableFile(const std::string& folderName, const std::string& fileName) {
    namespace fs = std::filesystem;
    const char* runtime = std::getenv("VURO_TEST_RUNTIME");
    const fs::path dir =
        fs::path(runtime ? runtime : fs::temp_directory_path().string()) / "exchange" / folderName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    ::chmod(dir.parent_path().c_str(), 0755);
    const fs::path file = dir / fileName;
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0644);
    return file.string();
}

class ExchangeTest : public PlayerTest {
  protected:
    void start() {
        PlayerTest::start();
        ASSERT_TRUE(engine->TcpS().IsListening()) << "port 8889 is held by another program";
    }
    // The fake device's reports still queued would outlive it, also when a test stops early.
    void TearDown() override {
        PlayerTest::TearDown();
        settle();
    }
    // Opens `path` (a fake device of `length` ms) as the sequencer does, so that it is FileName.
    void openTrack(const std::string& path, int32_t length = 1000) {
        mci.lengths[path] = length;
        setList({path});
        engine->run(PlayerCommand::Play);
        tick();
        ASSERT_EQ(engine->MP.FileName, path);
    }
    // Chooses "接收" with `typed` in the input box; the peer's server gets the request.
    void ask(const std::string& typed) {
        dialogs.inputAnswers.push_back(QString::fromStdString(typed));
        window->N_ReceiveClick();
    }
    std::vector<std::string> list() const {
        std::vector<std::string> entries;
        for (int i = 0; i < window->ListBox->Count(); ++i)
            entries.push_back(window->ListBox->Entry(i));
        return entries;
    }
};

TEST_F(ExchangeTest, BroadcastSharesTheFolderAndAnswersOnlyTheExactRequest) {
    start();
    EXPECT_EQ(engine->TcpS().LocalPort(), "8889");

    // Nothing is set in the media component: the mark stays off.
    window->N_SendClick();
    EXPECT_FALSE(window->N_Send->isChecked());
    EXPECT_TRUE(share.calls.empty());
    EXPECT_EQ(engine->TcpS().LocalPort(), "8889");

    // A folder that the share's guest may read: one that nobody could read is never offered.
    const std::string track = guestReadableFile("Album Zwei", "Track One.MP3");
    const std::string folder = track.substr(0, track.size() - std::string("Track One.MP3").size());
    openTrack(track);
    window->N_SendClick();
    EXPECT_TRUE(window->N_Send->isChecked());  // at once; the share follows off this thread
    EXPECT_TRUE(engine->sharing());
    EXPECT_EQ(engine->TcpS().LocalPort(), "8888");
    engine->settleShareCalls();
    EXPECT_FALSE(engine->sharing());
    EXPECT_TRUE(engine->TcpS().IsListening());
    ASSERT_EQ(share.calls.size(), 2u);
    EXPECT_EQ(share.calls[0].what, "del");
    EXPECT_EQ(share.calls[0].netName, "MYMPGFILE$");
    EXPECT_EQ(share.calls[1].what, "add");
    EXPECT_EQ(share.calls[1].path, folder);  // Linux paths keep their case
    EXPECT_EQ(share.calls[1].netName, "MYMPGFILE$");
    EXPECT_EQ(share.calls[1].remark, "MyShareInfo");
    EXPECT_EQ(share.calls[1].flags, SHI50F_RDONLY | SHI50F_SYSTEM);
    EXPECT_GE(share.calls[1].at - share.calls[0].at, std::chrono::milliseconds(500));
    const std::string offered = "\\\\" + computerName() + "\\MYMPGFILE$\\Track One.MP3";
    EXPECT_EQ(engine->netPath(), offered);

    {
        // The answer goes to port 8889 of the address the request came from.
        LineServer asker("127.0.0.3", 8889);
        ASSERT_TRUE(asker.listening());
        for (const char* notARequest :
             {"GETFILENAME\r\n", "getfilename \r\n", "\r\n", "getfilename"}) {
            SCOPED_TRACE(notARequest);
            ASSERT_TRUE(deliver("127.0.0.1", 8888, notARequest, "127.0.0.3"));
        }
        EXPECT_FALSE(asker.next(100ms)) << "answered a line that is not the request";
        ASSERT_TRUE(deliver("127.0.0.1", 8888, "getfilename\r\n", "127.0.0.3"));
        EXPECT_EQ(asker.next(3000ms), offered + "\r\n");
        settle();
        EXPECT_EQ(list(), std::vector<std::string>{track});
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(dialogs.errors.empty());
    }

    // The second "广播": back on 8889, the share deleted, nothing offered.
    window->N_SendClick();
    engine->settleShareCalls();
    EXPECT_FALSE(window->N_Send->isChecked());
    EXPECT_EQ(engine->TcpS().LocalPort(), "8889");
    EXPECT_TRUE(engine->TcpS().IsListening());
    ASSERT_EQ(share.calls.size(), 3u);
    EXPECT_EQ(share.calls[2].what, "del");
    EXPECT_EQ(share.calls[2].netName, "MYMPGFILE$");
    EXPECT_EQ(engine->netPath(), "");
    EXPECT_FALSE(deliver("127.0.0.1", 8888, "getfilename\r\n", "127.0.0.3"));
}

TEST_F(ExchangeTest, AnAnswerCountsOnlyFromTheAddressAskedWhileTheRequestIsPending) {
    start();
    setList({"/keep/mine.mp3"});
    const std::vector<std::string> mine{"/keep/mine.mp3"};
    const std::string offered = "\\\\FARAWAY\\MYMPGFILE$\\b.mp3";

    // Nobody asked: an unsolicited path changes nothing.
    ASSERT_TRUE(deliver("127.0.0.1", 8889, offered + "\r\n", "127.0.0.2"));
    settle();
    EXPECT_EQ(list(), mine);

    // Typed in a short form: the answer is expected from the address the request reached.
    LineServer broadcaster("127.0.0.2", 8888);
    ASSERT_TRUE(broadcaster.listening());
    ask("127.2");
    EXPECT_EQ(broadcaster.next(1000ms), "getfilename\r\n");

    // Pending, but none of these may touch the list.
    struct Case {
        const char* what;
        std::string bytes;
        const char* from;
    };
    const std::vector<Case> ignored = {
        {"a path from another address", offered + "\r\n", "127.0.0.3"},
        {"a connection that sends nothing", "", "127.0.0.2"},
        {"a line without its end", offered, "127.0.0.2"},
        {"a line over 64 KiB", std::string(70000, 'a') + "\r\n", "127.0.0.2"},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(deliver("127.0.0.1", 8889, c.bytes, c.from));
        settle();
        EXPECT_EQ(list(), mine);
        EXPECT_FALSE(engine->Tm1Enabled());
    }

    // The answer from the address asked: posted to the window, not applied on the way in.
    ASSERT_TRUE(deliver("127.0.0.1", 8889, offered + "\r\n", "127.0.0.2"));
    EXPECT_EQ(list(), mine);
    settle();
    EXPECT_EQ(list(), std::vector<std::string>{offered});
    EXPECT_EQ(engine->trackNo(), 0);
    EXPECT_TRUE(engine->Tm1Enabled());
    // Should the broadcaster's computer name not resolve here, its share is reached by the
    // address it answered from.
    EXPECT_EQ(mci.uncSources,
              (std::vector<std::pair<std::string, std::string>>{{offered, "127.0.0.2"}}));

    // Answered: a second answer is unsolicited again.
    ASSERT_TRUE(deliver("127.0.0.1", 8889, "\\\\FARAWAY\\MYMPGFILE$\\other.mp3\r\n", "127.0.0.2"));
    settle();
    EXPECT_EQ(list(), std::vector<std::string>{offered});
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(ExchangeTest, AnswersTakeEffectInTheOrderTheyArrive) {
    start();
    LineServer broadcaster("127.0.0.2", 8888);
    ASSERT_TRUE(broadcaster.listening());
    for (int i = 0; i < 3; ++i) {
        ask("127.0.0.2");
        ASSERT_EQ(broadcaster.next(1000ms), "getfilename\r\n");
    }
    // The GUI thread takes no event meanwhile: all three wait in its queue.
    ASSERT_TRUE(deliver("127.0.0.1", 8889, "\\\\P\\MYMPGFILE$\\1.mp3\r\n", "127.0.0.2"));
    ASSERT_TRUE(deliver("127.0.0.1", 8889, "NoneFile\r\n", "127.0.0.2"));
    ASSERT_TRUE(deliver("127.0.0.1", 8889, "\\\\P\\MYMPGFILE$\\3.mp3\r\n", "127.0.0.2"));
    EXPECT_EQ(window->ListBox->Count(), 0);
    EXPECT_TRUE(dialogs.messages.empty());

    // The message of the second answer shows while the first one's list is in place.
    std::vector<std::string> listAtMessage;
    dialogs.onMessage = [&](const QString&) { listAtMessage = list(); };
    settle();
    EXPECT_EQ(list(), std::vector<std::string>{"\\\\P\\MYMPGFILE$\\3.mp3"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], kNoBroadcast);
    EXPECT_EQ(listAtMessage, std::vector<std::string>{"\\\\P\\MYMPGFILE$\\1.mp3"});
}

TEST_F(ExchangeTest, NoneFileShowsTheMessageOnceAndAnAbsentBroadcasterNothing) {
    start();
    setList({"/keep/mine.mp3"});

    {
        // Cancel or an empty field: nothing is sent.
        LineServer broadcaster("127.0.0.1", 8888);
        ASSERT_TRUE(broadcaster.listening());
        ask("");
        window->N_ReceiveClick();  // cancelled
        EXPECT_FALSE(broadcaster.next(100ms));

        ask("127.0.0.1");
        ASSERT_EQ(broadcaster.next(1000ms), "getfilename\r\n");
        ASSERT_TRUE(deliver("127.0.0.1", 8889, "NoneFile\r\n"));
        ASSERT_TRUE(runUntil([&] { return !dialogs.messages.empty(); }, 2000ms));
        ASSERT_TRUE(deliver("127.0.0.1", 8889, "NoneFile\r\n"));  // no longer pending
        settle();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], kNoBroadcast);
        EXPECT_EQ(list(), std::vector<std::string>{"/keep/mine.mp3"});
        EXPECT_FALSE(engine->Tm1Enabled());
    }

    // A player that does not broadcast does not listen on 8888: the request is refused, and
    // neither a message nor a change follows.
    ask("127.0.0.1");
    ASSERT_TRUE(deliver("127.0.0.1", 8889, "\\\\P\\MYMPGFILE$\\x.mp3\r\n"));  // so none is pending
    settle();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(list(), std::vector<std::string>{"/keep/mine.mp3"});
    EXPECT_TRUE(dialogs.errors.empty());
}

// The answer replaces the list while a track plays; the track plays on, and at its end the
// sequencer steps past the one-item list: it stops, or with loop mode plays the received path.
TEST_F(ExchangeTest, AnAnswerWhileATrackPlaysLetsTheTrackPlayOn) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        start();
        if (loop) engine->run(PlayerCommand::ToggleLoop);
        const std::string received = "\\\\PEER\\MYMPGFILE$\\c.mp3";
        mci.lengths = {{"/music/a.mp3", 1000}, {"/music/b.mp3", 1000}, {received, 2000}};
        mci.opened.clear();
        setList({"/music/a.mp3", "/music/b.mp3"});
        engine->run(PlayerCommand::Play);
        tick();
        mci.advance(300);
        tick();
        ASSERT_TRUE(engine->trackOpen());

        LineServer broadcaster("127.0.0.2", 8888);
        ASSERT_TRUE(broadcaster.listening());
        ask("127.0.0.2");
        ASSERT_EQ(broadcaster.next(1000ms), "getfilename\r\n");
        ASSERT_TRUE(deliver("127.0.0.1", 8889, received + "\r\n", "127.0.0.2"));
        settle();
        EXPECT_EQ(list(), std::vector<std::string>{received});
        EXPECT_EQ(engine->trackNo(), 0);
        EXPECT_TRUE(engine->trackOpen());
        EXPECT_EQ(engine->MP.FileName, "/music/a.mp3");
        EXPECT_EQ(label(window->showname), "/music/a.mp3");  // FileName, whole
        ASSERT_NE(mci.current(), nullptr);
        EXPECT_EQ(mci.current()->mode, DWORD(MCI_MODE_PLAY));

        tick();
        EXPECT_EQ(mci.opened, std::vector<std::string>{"/music/a.mp3"});
        mci.advance(700);
        tick();
        tick();
        if (loop) {
            EXPECT_EQ(mci.opened.back(), received);
            EXPECT_TRUE(engine->Tm1Enabled());
        } else {
            EXPECT_EQ(mci.opened, std::vector<std::string>{"/music/a.mp3"});
            EXPECT_FALSE(engine->Tm1Enabled());
        }
        EXPECT_TRUE(dialogs.messages.empty());
        window.reset();
    }
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
