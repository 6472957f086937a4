// A share that stops answering while the engine loads an element from it, at the two moments the
// GUI thread once waited for such a load: the open that takes over an engine already moved on to
// the element, and a seek back into media the engine has left. Both must answer at once and let
// the event loop run; the load's outcome arrives later, as it would have.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "UncShare.h"
#include "mci/Core.h"

namespace mcitest {
namespace {

// Relays connections to the private smbd (127.0.0.1:445) from another loopback address; while
// held, it forwards nothing either way, so every request to the share waits.
class HoldingRelay {
  public:
    static constexpr const char* kAddress = "127.0.0.21";

    HoldingRelay() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        const sockaddr_in at = address(kAddress);
        listening_ = bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                     listen(listener_, 8) == 0;
        if (listening_) acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~HoldingRelay() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& pump : pumps_) pump.join();
        close(listener_);
    }
    bool listening() const { return listening_; }
    void hold(bool held) { held_ = held; }

  private:
    static sockaddr_in address(const char* host) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(445);
        inet_pton(AF_INET, host, &at.sin_addr);
        return at;
    }

    void acceptAll() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) != 1) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in smbd = address("127.0.0.1");
            if (connect(server, reinterpret_cast<const sockaddr*>(&smbd), sizeof smbd) != 0) {
                close(server);
                close(client);
                continue;
            }
            pumps_.emplace_back([this, client, server] { pump(client, server); });
        }
    }

    void pump(int client, int server) {
        char buffer[65536];
        for (bool open = true; open && !stop_;) {
            if (held_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd ends[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(ends, 2, 20) <= 0) continue;
            for (int from = 0; from < 2 && open; ++from) {
                if (!(ends[from].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t got = read(ends[from].fd, buffer, sizeof buffer);
                open = got > 0 && write(ends[1 - from].fd, buffer, got) == got;
            }
        }
        close(client);
        close(server);
    }

    int listener_ = -1;
    bool listening_ = false;
    std::atomic<bool> held_{false};
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> pumps_;  // one per connection, added by the acceptor
};

class HeldShare : public Unc {
  protected:
    void SetUp() override {
        Unc::SetUp();
        if (!relay_.listening()) GTEST_SKIP() << "cannot listen on 127.0.0.21:445 here";
    }
    void TearDown() override {
        relay_.hold(false);
        Unc::TearDown();
    }
    static std::string held(const std::string& path) {
        return std::string("\\\\") + HoldingRelay::kAddress + "\\" + kShare + "\\" + path;
    }
    HoldingRelay relay_;
};

struct Answer {
    bool came = false;
    MCIERROR error = 0;
    MCIDEVICEID device = 0;
};

// A device playing `element`, cued on into `cue`, sought to its end: its engine moves on at once.
void playOnInto(const std::string& element, const std::string& cue, MCIDEVICEID& id) {
    ASSERT_EQ(openElement(element, id), 0u);
    ASSERT_EQ(mciCue(id, cue.c_str()), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    runFor(200ms);
    ASSERT_EQ(seek(id, status(id, MCI_STATUS_LENGTH)), 0u);
    ASSERT_TRUE(mciCueTaken(id));
}

// Plays on from a local file into `cue` on the held share, closes the first device, and begins
// the open of `cue` that takes over the engine still loading it; its ticket.
DWORD takeOverHeldCue(const std::string& cue, Answer& answer) {
    MCIDEVICEID id = 0;
    playOnInto(media("tone2s.wav"), cue, id);
    EXPECT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
    MCI_OPEN_PARMS parms;
    parms.lpstrElementName = cue.c_str();
    return mciOpenInBackground(MCI_WAIT | MCI_OPEN_ELEMENT, &parms,
                               [&answer](MCIERROR error, MCIDEVICEID device) {
                                   answer = {true, error, device};
                               });
}

TEST_F(HeldShare, AnOpenTakesOverAnEngineStillLoadingTheElementWhenItHasLoadedIt) {
    const std::string cue = held("sub dir\\Short 05.MP3");
    relay_.hold(true);  // the engine cannot read the cue until released
    Answer answer;
    const DWORD ticket = takeOverHeldCue(cue, answer);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(ticket, 0u);
    EXPECT_FALSE(answer.came);  // the load is still held up
    runFor(300ms);
    EXPECT_FALSE(answer.came);

    relay_.hold(false);
    ASSERT_TRUE(runUntil([&] { return answer.came; }, 5000ms));
    ASSERT_EQ(answer.error, 0u);
    // The engine that played on: already playing, and ending as the element does.
    EXPECT_EQ(status(answer.device, MCI_STATUS_MODE), MCI_MODE_PLAY);
    EXPECT_NEAR(static_cast<double>(status(answer.device, MCI_STATUS_LENGTH)), 500.0, 60.0);
    RecordingTarget target;
    ASSERT_EQ(play(answer.device, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 3000ms));
    EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, answer.device}));
}

TEST_F(HeldShare, AGivenUpTakeOverSilencesTheEngineAndNeverAnswers) {
    const std::string cue = held("sub dir\\Short 05.MP3");
    relay_.hold(true);
    Answer answer;
    const DWORD ticket = takeOverHeldCue(cue, answer);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(ticket, 0u);
    mciCancelOpen(ticket);
    relay_.hold(false);
    runFor(500ms);
    EXPECT_FALSE(answer.came);
    EXPECT_TRUE(mci::openDevices().empty());
}

TEST_F(HeldShare, ASeekBackIntoMediaTheEngineLeftAnswersAtOnceAndPlaysOnceLoaded) {
    MCIDEVICEID id = 0;
    ASSERT_NO_FATAL_FAILURE(playOnInto(held("tone2s.mp3"), media("short05.mp3"), id));
    const DWORD_PTR length = status(id, MCI_STATUS_LENGTH);

    relay_.hold(true);  // the engine cannot read the element again until released
    ASSERT_EQ(seek(id, 500), 0u);
    EXPECT_FALSE(mciCueTaken(id));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 500u);
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH), length);
    // Another seek while the element is still on its way goes there instead.
    ASSERT_EQ(seek(id, 1000), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1000u);
    // A play meanwhile starts where the device stands, once the element is there again.
    RecordingTarget target;
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    runFor(300ms);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1000u);
    EXPECT_TRUE(target.received.empty());

    relay_.hold(false);
    ASSERT_TRUE(runUntil([&] { return status(id, MCI_STATUS_POSITION) > 1100; }, 5000ms));
    ASSERT_TRUE(target.waitForCount(1, 5000ms));
    EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, id}));
    EXPECT_TRUE(mciCueTaken(id));  // and played on again at the end
}

}  // namespace
}  // namespace mcitest
