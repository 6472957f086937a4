// Two real players on one machine and the private smbd: the broadcaster (exchange_peer) plays a
// clip and turns broadcast on; this test's window asks 127.0.0.1 and plays the clip from the
// broadcaster's share to its end. A second "广播" removes the share and empties netpath.
#include "mci/smb/SmbReader.h"
#include "platform/system/ComputerName.h"
#include "test_exchange_support.h"

using namespace exchangetest;

namespace {

using ExchangeEndToEnd = ReceiverTest;

TEST_F(ExchangeEndToEnd, TheReceiverPlaysTheBroadcastClipFromTheShare) {
    // This window holds 8889 first; the broadcaster's own server takes 8888 when it broadcasts.
    const std::string name = "两 秒.mp3";
    const std::string path = guestReadableCopy("tone2s.mp3", "exchange-e2e", name);
    Peer broadcaster(path, QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(broadcaster.await("playing", 10s), path) << broadcaster.seen();
    broadcaster.command("send");
    const auto offered = broadcaster.await("netpath", 10s);
    ASSERT_TRUE(offered) << broadcaster.seen();
    EXPECT_EQ(*offered, "\\\\" + computerName() + "\\MYMPGFILE$\\" + name);

    ask("127.0.0.1");
    ASSERT_TRUE(runUntil([&] { return listIs(*offered); }, 5s));
    EXPECT_EQ(engine->trackNo(), 0);
    EXPECT_TRUE(engine->Tm1Enabled());

    // Opened from the share: the clip's length, its name as the title, played to its end.
    ASSERT_TRUE(runUntil([&] { return engine->trackOpen(); }, 10s)) << dialogs.messages.size();
    EXPECT_EQ(engine->MP.FileName, *offered);
    EXPECT_EQ(window->showname->text().toStdString(), name);
    ASSERT_TRUE(runUntil([&] { return window->Label4->text().startsWith("总时 "); }, 3s));
    EXPECT_EQ(window->Label4->text().toStdString(), "总时 0:0:2");
    bool reachedEnd = false;
    ASSERT_TRUE(runUntil(
        [&] {
            reachedEnd = reachedEnd || window->Abar->text() == "100%";
            return !engine->Tm1Enabled();
        },
        10s));
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(window->Label3->text().toStdString(), "当前 0:0:0");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());

    // The second "广播": no share, nothing offered, and asking again brings nothing.
    broadcaster.command("send");
    EXPECT_EQ(broadcaster.await("netpath", 10s), "") << broadcaster.seen();
    MCIERROR error = 0;
    EXPECT_EQ(openSmbElement(*offered, error), nullptr);
    EXPECT_EQ(error, MCIERROR(MCIERR_FILE_NOT_FOUND));
    ask("127.0.0.1");
    QTest::qWait(100);  // refused at once: nothing can follow
    EXPECT_TRUE(listIs(*offered));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(broadcaster.running());
    EXPECT_EQ(broadcaster.seen().find("error "), std::string::npos) << broadcaster.seen();
    EXPECT_EQ(broadcaster.seen().find("message "), std::string::npos) << broadcaster.seen();
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
