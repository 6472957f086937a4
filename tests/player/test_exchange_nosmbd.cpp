// Broadcasting where no smbd runs: the share cannot be made, so the broadcaster says so, leaves its
// mark off and offers nothing; a receiver that asks gets no path it could not open. The program
// runs in a network namespace of its own, with only its loopback, so that no server answers SMB
// whatever else runs on this machine.
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <cstring>

#include "platform/system/ComputerName.h"
#include "test_exchange_support.h"

using namespace exchangetest;

namespace {

std::string namespaceError;

// A fresh network namespace for this thread and those it starts, its loopback up.
bool isolateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) {
        namespaceError = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (!up) namespaceError = std::string("loopback up: ") + std::strerror(errno);
    ::close(fd);
    return up;
}

using ExchangeWithoutSmbd = ReceiverTest;

TEST_F(ExchangeWithoutSmbd, AShareThatCannotBeMadeIsReportedAndNothingIsOffered) {
    ASSERT_TRUE(namespaceError.empty()) << namespaceError;
    const std::string path = guestReadableCopy("tone2s.mp3", "exchange-nosmbd", "tone.mp3");
    // The usershare tool is pointed at a server that does not exist, never at the system's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VURO_SMB_CONF", QString::fromStdString(path + ".absent/smb.conf"));
    Peer broadcaster(path, env);
    ASSERT_EQ(broadcaster.await("playing", 10s), path) << broadcaster.seen();
    broadcaster.command("send");
    const auto message = broadcaster.await("message", 10s);
    ASSERT_TRUE(message) << broadcaster.seen();
    EXPECT_NE(message->find(path.substr(0, path.rfind('/') + 1)), std::string::npos) << *message;
    EXPECT_EQ(broadcaster.await("netpath", 10s), "") << broadcaster.seen();

    // Its mark is off, so it does not answer on 8888: the receiver's list is untouched.
    window->ListBox->Clear();
    window->ListBox->Add("/keep/mine.mp3");
    ask("127.0.0.1");
    runUntil([&] { return !listIs("/keep/mine.mp3"); }, 1s);
    EXPECT_TRUE(listIs("/keep/mine.mp3"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(broadcaster.running());
    EXPECT_EQ(broadcaster.seen().find("error "), std::string::npos) << broadcaster.seen();
}

}  // namespace

int main(int argc, char** argv) {
    isolateNetwork();  // before any thread exists: threads keep the namespace they start in
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VuroApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
