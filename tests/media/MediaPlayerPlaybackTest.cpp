// TMediaPlayer on the real MCI library: clips made at test time, libmpv playing to null outputs,
// notifications delivered by the Qt event loop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "EventLoopWait.h"
#include "media/MediaPlayer.h"
#include "media/MediaSystem.h"

namespace fs = std::filesystem;

namespace {

// Bounds every runUntil wait in this file, so a test that never sees its condition fails after ten
// seconds rather than hanging.
constexpr std::chrono::milliseconds kPatience{
    10000};  // a loaded shared machine can start playback slowly

// Builds a path under VURO_TEST_MEDIA, or under the current directory when it is unset; for
// example, with it unset, media("tone2s.wav") gives "./tone2s.wav".
std::string media(const char* name) {
    const char* dir = std::getenv("VURO_TEST_MEDIA");
    return std::string(dir ? dir : ".") + "/" + name;
}

using namespace std::chrono_literals;
using testwait::runFor;

// Runs the event loop until done() holds or the patience runs out; returns done().
bool runUntil(const std::function<bool()>& done) { return testwait::runUntil(done, kPatience); }

// A snapshot taken inside OnNotify, so each field holds the player's state at the moment of the
// notification, not when the test reads it; length is -1 when the device was no longer open.
struct Notification {
    uint8_t value;
    int32_t position;
    int32_t length;
};

// The members are initialized in declaration order, so system is opened before mp takes a
// reference to it; swapping these two lines would hand mp a null system.
class MediaPlayback : public ::testing::Test {
  protected:
    std::unique_ptr<MediaSystem> system = MediaSystem::openSystem();
    TMediaPlayer mp{*system};
    std::vector<Notification> seen;

    void SetUp() override {
        // Every notification is appended to seen, which lets a test count notifications and
        // compare position against length as they stood then.
        mp.OnNotify = [this](TMediaPlayer& sender) {
            seen.push_back(
                {sender.NotifyValue(), sender.Position(), sender.IsOpen() ? sender.Length() : -1});
        };
    }

    // Notifications arrive through the Qt event loop, so this spins that loop; it returns false if
    // fewer than count have come within kPatience.
    bool waitForNotifications(size_t count) {
        return runUntil([&] { return seen.size() >= count; });
    }

    // ASSERT_NO_THROW inside a void helper returns only from the helper, so the calling test keeps
    // going after a failed open.
    void open(const std::string& path) {
        mp.FileName = path;
        ASSERT_NO_THROW(mp.Open()) << path;
    }
};

TEST_F(MediaPlayback, OpensEachKindByItsExtension) {
    struct Case {
        const char* file;
        bool video;
    };
    for (const Case& c :
         {Case{"tone2s.wav", false}, Case{"tone2s.mp3", false}, Case{"clip2s.mpg", true}}) {
        seen.clear();
        // Notify is set before Open, so that exactly one notification is expected per file and it
        // comes from the open itself.
        mp.SetNotify(true);  // the open carries the request and reports its completion
        open(media(c.file));
        EXPECT_TRUE(mp.IsOpen());
        EXPECT_NE(mp.DeviceID(), 0);
        EXPECT_NEAR(mp.Length(), 2000, 100) << c.file;
        EXPECT_EQ(mp.Position(), 0) << c.file;
        EXPECT_EQ(mp.Mode(), 1) << c.file;  // stopped
        EXPECT_EQ(mp.HasVideo(), c.video) << c.file;
        // The notification is awaited only after the synchronous checks, so those checks see the
        // state right after Open.
        ASSERT_TRUE(waitForNotifications(1)) << c.file;
        EXPECT_EQ(seen[0].value, nvSuccessful);

        // The Close must reset DeviceID to 0 and leave no error before the next file is opened on
        // the same component.
        mp.Close();
        EXPECT_EQ(mp.Error(), 0u);
        EXPECT_FALSE(mp.IsOpen());
        EXPECT_EQ(mp.DeviceID(), 0);
    }
}

// The two files are played in turn, and tone2s.wav is left open at its end for the replay part
// after the loop.
TEST_F(MediaPlayback, PlaysToTheEndThenRewindsOnTheNextPlay) {
    for (const char* file : {"short05.mp3", "tone2s.wav"}) {
        seen.clear();
        open(media(file));
        mp.Play();
        EXPECT_EQ(mp.Error(), 0u) << file;
        ASSERT_TRUE(waitForNotifications(1)) << file;
        EXPECT_EQ(seen[0].value, nvSuccessful) << file;
        // A position equal to the length at notification time shows the report came at the end of
        // the clip, not earlier.
        EXPECT_EQ(seen[0].position, seen[0].length) << file;
        EXPECT_GT(seen[0].length, 0) << file;
        EXPECT_EQ(mp.Position(), mp.Length()) << file;
        EXPECT_EQ(mp.Mode(), 1) << file;
    }

    // At the end a play starts over from the beginning (the 2 s clip is still open).
    mp.Play();
    EXPECT_EQ(mp.Error(), 0u);
    // A position below 1000 on a 2000 ms clip shows the play restarted at the start instead of
    // staying at the end.
    EXPECT_LT(mp.Position(), 1000);
    EXPECT_EQ(mp.Mode(), 2);
    mp.Stop();
    EXPECT_EQ(mp.Mode(), 1);
    // The Stop ends the second play early, so its notification must not be nvSuccessful.
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_NE(seen[1].value, nvSuccessful);
}

TEST_F(MediaPlayback, SeekDuringPlayStopsThereAndAbortsThePlay) {
    open(media("tone2s.mp3"));
    mp.Play();
    // Waiting past 100 ms makes sure the seek lands while the play is really running.
    ASSERT_TRUE(runUntil([&] { return mp.Position() > 100; }));
    mp.SetPosition(1000);
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), 1);
    EXPECT_EQ(mp.Position(), 1000);
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_EQ(seen[0].value, nvAborted);

    // Away from the end a play goes on from where the device stands.
    mp.Play();
    // The play resumes at the seek target, so the position never falls below 1000.
    EXPECT_GE(mp.Position(), 1000);
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_EQ(seen[1].value, nvSuccessful);
    EXPECT_EQ(seen[1].position, seen[1].length);
    // Exactly two notifications: the seek reported only the aborted play and nothing more.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MediaPlayback, PauseHoldsThePositionAndASecondPauseResumes) {
    open(media("tone2s.mp3"));
    mp.Play();
    ASSERT_TRUE(runUntil([&] { return mp.Position() > 200; }));
    mp.Pause();
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), 5);
    // The position is captured right after the pause; 200 ms of event-loop time later it must be
    // unchanged.
    const int32_t held = mp.Position();
    ASSERT_TRUE(waitForNotifications(1));
    EXPECT_NE(seen[0].value, nvSuccessful);  // the pause ended the play early
    runFor(200ms);
    EXPECT_EQ(mp.Position(), held);

    mp.Pause();
    EXPECT_EQ(mp.Error(), 0u);
    EXPECT_EQ(mp.Mode(), 2);
    // Movement of more than 100 ms past held shows the second Pause resumed the play rather than
    // starting over.
    EXPECT_TRUE(runUntil([&] { return mp.Position() > held + 100; }));
    ASSERT_TRUE(waitForNotifications(2));
    EXPECT_EQ(seen[1].value, nvSuccessful);
    EXPECT_EQ(seen[1].position, seen[1].length);
}

// A loopback listener that must never see a connection.
class Listener {
  public:
    // Binding to port 0 lets the system choose a free loopback port, read back with getsockname;
    // port_ stays 0 if any step fails, which the test asserts against.
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd_, 4) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port_ = ntohs(addr.sin_port);
        }
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    // A listening socket polls readable only when a connection is queued, so this reports whether
    // anyone tried to connect within waitMs.
    bool connectionPending(int waitMs) const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, waitMs) > 0;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(MediaPlayback, RefusesNamesThatAreNotPlayableLocalFiles) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);

    // Real media behind names that must still be refused: an unmapped extension, and a name
    // that an engine would read as an option.
    const fs::path dir = fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") / "refused";
    // Real media is copied under the refused names, so a refusal cannot come from bad content.
    fs::create_directories(dir);
    fs::copy_file(media("tone2s.wav"), dir / "tone.xyz", fs::copy_options::overwrite_existing);
    fs::copy_file(media("tone2s.mp3"), dir / "-x.mp3", fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    // The working directory becomes dir, so the bare name "-x.mp3" names the copied file; the
    // names array is built after this, so relative results of media() also resolve here.
    fs::current_path(dir);

    const std::string names[] = {
        media("missing.mp3"),
        media("notmedia.mp3"),
        "",
        (dir / "tone.xyz").string(),
        "http://127.0.0.1:" + std::to_string(listener.port()) + "/x.mp3",
        "av://lavfi:sine=frequency=440:duration=2",
        "-x.mp3",
    };
    // Each name must make Open throw EMCIDeviceError with a message and a nonzero error; an
    // unexpected success is reported and closed so the next name starts from a closed component.
    for (const std::string& name : names) {
        mp.FileName = name;
        try {
            mp.Open();
            ADD_FAILURE() << "opened '" << name << "'";
            mp.Close();
        } catch (const EMCIDeviceError& e) {
            EXPECT_GT(std::string(e.what()).size(), 0u) << name;
            EXPECT_NE(mp.Error(), 0u) << name;
        }
        EXPECT_FALSE(mp.IsOpen()) << name;
        EXPECT_EQ(mp.DeviceID(), 0) << name;
    }
    // The directory is restored first; then the listener must have no queued connection, showing
    // the http name was never fetched.
    fs::current_path(before);
    EXPECT_FALSE(listener.connectionPending(100));

    // The component is still usable after all that.
    open(media("short05.mp3"));
    EXPECT_TRUE(mp.IsOpen());
}

}  // namespace

// The QCoreApplication must exist before any test runs, since every wait depends on its event
// loop; the media devices are closed after all tests finish.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    closeAllMediaDevices();
    return result;
}
