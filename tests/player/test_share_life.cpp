// The broadcast share lives no longer than the player that made it, on the private smbd: a player
// that exits normally removes it; the next player to start removes what a crashed one left
// behind, unless a player of this computer broadcasts now; a share of the same name that someone
// else made stays. What is shared is observed with Samba's own `net usershare`.
#include <signal.h>

#include <cstring>

#include "player/ExchangeRules.h"
#include "share/ShareService.h"
#include "test_exchange_support.h"

using namespace exchangetest;

namespace {

QStringList netUsershare(const QStringList& args) {
    QStringList all;
    if (const char* conf = std::getenv("VURO_SMB_CONF")) all << "-s" << conf;
    return all << "usershare" << args;
}

// What Samba knows of the share: its remark, or nullopt when there is no share of the name.
std::optional<std::string> sharedRemark() {
    QProcess net;
    net.start("net", netUsershare({"info", "--long", "--", kShareName}));
    const bool finished = net.waitForFinished(10000);
    const std::string out = net.readAllStandardOutput().toStdString();
    EXPECT_TRUE(finished && net.exitCode() == 0) << net.readAllStandardError().toStdString();
    if (out.empty()) return std::nullopt;
    const std::string key = "\ncomment=";
    const size_t at = out.find(key);
    if (at == std::string::npos) return std::string();
    const size_t end = out.find('\n', at + key.size());
    return out.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size());
}

bool runNet(const QStringList& args) {
    QProcess net;
    net.start("net", netUsershare(args));
    return net.waitForFinished(10000) && net.exitStatus() == QProcess::NormalExit &&
           net.exitCode() == 0;
}

// A share of the player's name that a user made by hand, with a remark of their own.
constexpr const char* kForeignRemark = "家里的音乐";

class ShareLife : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::getenv("VURO_SMB_CONF")) << "run with the smbd fixture";
        runNet({"delete", "--", kShareName});  // what an earlier failed run may have left
        ASSERT_EQ(sharedRemark(), std::nullopt);
        track = guestReadableCopy("tone2s.mp3", "share-life", "一首.mp3");
    }
    void TearDown() override { runNet({"delete", "--", kShareName}); }

    // A second player that plays the clip and has turned broadcast on.
    std::unique_ptr<Peer> broadcastingPlayer() {
        auto peer = std::make_unique<Peer>(track, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(peer->await("playing", 10s), track) << peer->seen();
        peer->command("send");
        const auto netpath = peer->await("netpath", 10s);
        EXPECT_TRUE(netpath && !netpath->empty()) << peer->seen();
        EXPECT_EQ(sharedRemark(), kShareRemark);
        return peer;
    }
    // A player that broadcast and then crashed: its share is still there.
    void crashedPlayer() {
        auto peer = broadcastingPlayer();
        peer->command("crash");
        ASSERT_TRUE(runUntil([&] { return !peer->running(); }, 5s));
        ASSERT_EQ(sharedRemark(), kShareRemark);
    }

    std::string track;
};

TEST_F(ShareLife, APlayerThatExitsLeavesNoShareBehind) {
    {
        auto peer = broadcastingPlayer();
        peer->command("quit");
        ASSERT_TRUE(runUntil([&] { return !peer->running(); }, 5s)) << "the window did not close";
    }
    EXPECT_EQ(sharedRemark(), std::nullopt);
}

// A session that logs out, a terminal that closes or `kill` ends the player as its close region
// does, share and all.
TEST_F(ShareLife, APlayerEndedBySignalLeavesNoShareBehind) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        auto peer = broadcastingPlayer();
        peer->signal(number);
        ASSERT_TRUE(runUntil([&] { return !peer->running(); }, 5s)) << "the window did not close";
        EXPECT_TRUE(peer->exitedNormally());
        EXPECT_EQ(sharedRemark(), std::nullopt);
    }
}

// The program removes a crashed player's share as it starts, while its window is up.
TEST_F(ShareLife, TheProgramRemovesACrashedPlayersShareAtStartUp) {
    crashedPlayer();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vuro-no-bus");
    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(VURO_PLAYER_BINARY, {"--new-instance"});
    ASSERT_TRUE(player.waitForStarted(5000));
    const bool removed = runUntil([] { return !sharedRemark().has_value(); }, 10s);
    const bool stillRunning = player.state() == QProcess::Running;
    player.terminate();
    if (!player.waitForFinished(5000)) player.kill();
    player.waitForFinished(2000);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(stillRunning) << "the share went with the program, not at its start";
}

// The start-up rule itself, for the shares that must stay as well as the one that must go.
TEST_F(ShareLife, AtStartUpOnlyAnOrphanedShareOfOursIsRemoved) {
    enum class Left { ByACrashedPlayer, ByABroadcastingPlayer, BySomeoneElse };
    struct Case {
        const char* what;
        Left left;
        std::optional<std::string> remarkAfter;
    };
    const Case cases[] = {
        {"a crashed player's share, nothing listens on 8888", Left::ByACrashedPlayer, std::nullopt},
        {"the share of a player broadcasting now", Left::ByABroadcastingPlayer, kShareRemark},
        {"a share of the name with another remark", Left::BySomeoneElse, kForeignRemark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Peer> broadcasting;
        switch (c.left) {
            case Left::ByACrashedPlayer:
                crashedPlayer();
                break;
            case Left::ByABroadcastingPlayer:
                broadcasting = broadcastingPlayer();
                break;
            case Left::BySomeoneElse:
                ASSERT_TRUE(runNet(
                    {"add", "--", kShareName,
                     QString::fromStdString(std::filesystem::path(track).parent_path().string()),
                     kForeignRemark, "S-1-1-0:R", "guest_ok=y"}));
                ASSERT_EQ(sharedRemark(), kForeignRemark);
                break;
        }
        UsershareService service;
        EXPECT_EQ(removeLeftoverShare(service), !c.remarkAfter.has_value());
        EXPECT_EQ(sharedRemark(), c.remarkAfter);
        broadcasting.reset();
        runNet({"delete", "--", kShareName});
    }
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
