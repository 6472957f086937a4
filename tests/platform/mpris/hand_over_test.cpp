// A later start hands its files to the running player, on a session bus of the test's own:
// every file in order, and nothing once the new start has given up waiting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "PrivateBus.h"
#include "platform/mpris/HandOverReceiver.h"
#include "platform/mpris/MprisService.h"

namespace {

using Files = std::vector<std::string>;
using namespace std::chrono_literals;

TEST(HandOverTime, TakenOnlyWithinTheWait) {
    constexpr int64_t sent = 5'000'000, wait = 250'000;
    const struct {
        int64_t sentAt, wait, now;
        bool wanted;
    } cases[] = {
        {sent, wait, sent, true},
        {sent, wait, sent + wait, true},
        {sent, wait, sent + wait + 1, false},
        {sent, wait, sent + 60'000'000, false},
        {sent, wait, sent - 1, false},  // from the future: no start of this machine sent it
        {sent, -1, sent, false},
        {sent, 60'000'001, sent, false},
        {sent, 60'000'000, sent + 59'000'000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handOverStillWanted(c.sentAt, c.wait, c.now), c.wanted)
            << c.sentAt << " " << c.wait << " " << c.now;
}

class HandOverBus : public ::testing::Test {
  protected:
    void SetUp() override {
        receiver_ = std::make_unique<HandOverReceiver>(
            [this](Files files) { taken_.push_back(std::move(files)); });
        ASSERT_TRUE(receiver_->listen());
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(mprisBusName));
    }
    void TearDown() override {
        QDBusConnection::sessionBus().unregisterService(mprisBusName);
        receiver_.reset();
    }

    // A new start, on a thread of its own; the running player answers from this thread's loop.
    bool handOver(const Files& files) {
        std::atomic<int> result{-1};
        std::thread starting([&] { result = handOverToRunningPlayer(files) ? 1 : 0; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 5000));
        starting.join();
        return result == 1;
    }

    std::unique_ptr<HandOverReceiver> receiver_;
    std::vector<Files> taken_;
};

}  // namespace

TEST_F(HandOverBus, EveryFileArrivesInOrder) {
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        Files given, taken;
    } cases[] = {
        {{"/music/a b#1.mp3", "rel dir/x.mp3", "\\\\pc\\share\\七里香.mp3",
          "file:///music/%E4%B8%83.mp3", "/music/\xb2\xe2.mp3"},
         {"/music/a b#1.mp3", cwd + "/rel dir/x.mp3", "\\\\pc\\share\\七里香.mp3", "/music/七.mp3",
          "/music/\xb2\xe2.mp3"}},
        {{"/music/list.VPL"}, {"/music/list.VPL"}},
        {{}, {}},  // a plain start: the running player only comes to the front
    };
    for (const auto& c : cases) {
        taken_.clear();
        EXPECT_TRUE(handOver(c.given));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !taken_.empty(); }, 2000));
        EXPECT_EQ(taken_, std::vector<Files>{c.taken});
    }
}

TEST_F(HandOverBus, NoPlayerOrAnOldOneTakesNothing) {
    QDBusConnection::sessionBus().unregisterService(mprisBusName);
    EXPECT_FALSE(handOver({"/music/a.mp3"}));
    // A player that owns the name but has no receiver (an older one still running) says so at
    // once; the new start then opens its own window.
    receiver_.reset();
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(mprisBusName));
    EXPECT_FALSE(handOver({"/music/a.mp3"}));
}

// The running player does not answer within the new start's wait (stopped, or busy): the new
// start gives up, and when the player comes back to its messages it leaves that hand-over alone.
TEST_F(HandOverBus, AHandOverNotAnsweredInTimeIsNeverTaken) {
    std::atomic<bool> gaveUp{false};
    std::thread starting([&] { gaveUp = !handOverToRunningPlayer({"/music/late.mp3"}); });
    starting.join();  // this thread's loop, the player's, runs no event meanwhile
    EXPECT_TRUE(gaveUp);
    // The late call is queued before this one, so it has been judged once this one is taken.
    EXPECT_TRUE(handOver({"/music/now.mp3"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !taken_.empty(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(taken_, std::vector<Files>{{"/music/now.mp3"}});
}

TEST_F(HandOverBus, AStaleCallIsRefusedAFreshOneTaken) {
    auto client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stale-client");
    const auto call = [&](int64_t ageUs) {
        QDBusMessage open = QDBusMessage::createMethodCall(
            mprisBusName, handOverObjectPath, handOverInterface, QStringLiteral("Open"));
        open << QStringList{"file:///music/a.mp3"}
             << static_cast<qlonglong>(handOverClockUs() - ageUs) << qlonglong(250'000);
        QDBusPendingCall pending = client.asyncCall(open, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000));
        const QDBusMessage reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
    };
    EXPECT_FALSE(call(300'000));
    EXPECT_TRUE(call(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !taken_.empty(); }, 2000));
    EXPECT_EQ(taken_, std::vector<Files>{{"/music/a.mp3"}});
    QDBusConnection::disconnectFromBus("stale-client");
}

int main(int argc, char** argv) {
    runOnPrivateSessionBus(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
