// With no session bus the service stays silent and no hand-over happens.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "FakePlayer.h"
#include "platform/mpris/HandOver.h"
#include "platform/mpris/MprisService.h"

TEST(MprisWithoutBus, DoesNothingAndStartsAlone) {
    // The test means something only with the session bus pointed at a path that does not exist, so
    // it stops at once otherwise.
    ASSERT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/vuro-no-bus");
    FakePlayer player;
    MprisService service(player, {"audio/mpeg"});
    // Without a bus the service takes no name, and refresh and seeked then never call the player.
    EXPECT_TRUE(service.busName().isEmpty());
    player.volume = 0.1;
    service.refresh();
    service.seeked();
    EXPECT_TRUE(player.calls.empty());
    EXPECT_FALSE(handOverToRunningPlayer({"/music/a.mp3"}));
    // Hand-over fails both with files and with an empty list.
    EXPECT_FALSE(handOverToRunningPlayer({}));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
