// Opens that run on a thread of their own: the caller goes on while a share never answers, and
// the answer comes back through the event loop with what MCI_OPEN would have given.

#include <fstream>

#include "MciTestSupport.h"
#include "SilentListener.h"
#include "mci/Core.h"

namespace mcitest {
namespace {

class OpenInBackground : public MciTest {};

struct Answer {
    bool came = false;
    MCIERROR error = 0;
    MCIDEVICEID device = 0;
};

DWORD openInBackground(const std::string& element, Answer& answer, DWORD flags = MCI_WAIT,
                       DWORD_PTR callback = 0) {
    MCI_OPEN_PARMS parms;
    parms.dwCallback = callback;
    parms.lpstrElementName = element.c_str();
    return mciOpenInBackground(flags | MCI_OPEN_ELEMENT, &parms,
                               [&answer](MCIERROR error, MCIDEVICEID device) {
                                   answer = {true, error, device};
                               });
}

TEST_F(OpenInBackground, AnswersThroughTheEventLoopWithAWorkingDevice) {
    RecordingTarget target;
    Answer answer;
    const DWORD ticket =
        openInBackground(media("tone2s.mp3"), answer, MCI_WAIT | MCI_NOTIFY, target.callback());
    EXPECT_NE(ticket, 0u);
    EXPECT_FALSE(answer.came);  // never from inside the call
    ASSERT_TRUE(runUntil([&] { return answer.came; }));
    ASSERT_EQ(answer.error, 0u);
    ASSERT_NE(answer.device, 0);
    EXPECT_NEAR(static_cast<double>(status(answer.device, MCI_STATUS_LENGTH)), 2000.0, 60.0);
    EXPECT_EQ(status(answer.device, MCI_STATUS_MODE), static_cast<DWORD_PTR>(MCI_MODE_STOP));
    ASSERT_TRUE(target.waitForCount(1));
    EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, answer.device}));
}

TEST_F(OpenInBackground, RefusalsAreThoseOfAnOpen) {
    struct Case {
        std::string element;
        MCIERROR error;
        bool atOnce;  // refused before any thread is needed
    };
    const std::string notMedia = testing::TempDir() + "/not-media.mp3";
    std::ofstream(notMedia) << "not a sound at all\n";
    expectEngineErrors();  // libmpv says so of the file that is no media
    const Case cases[] = {
        {"", MCIERR_FILENAME_REQUIRED, true},
        {media("missing.mp3"), MCIERR_FILE_NOT_FOUND, true},
        {media("tone2s.mp3") + ".noext", MCIERR_FILE_NOT_FOUND, true},
        {notMedia, MCIERR_INVALID_FILE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        Answer answer;
        const DWORD ticket = openInBackground(c.element, answer);
        EXPECT_EQ(ticket == 0, c.atOnce);
        EXPECT_EQ(answer.came, c.atOnce);
        ASSERT_TRUE(runUntil([&] { return answer.came; }));
        EXPECT_EQ(answer.error, c.error);
        EXPECT_EQ(answer.device, 0);
    }
}

// A share whose host accepts the connection and then says nothing: the open waits on its own
// thread, and this one goes on opening and playing a local file meanwhile.
TEST_F(OpenInBackground, ASilentShareHoldsUpNothingElse) {
    SilentListener share("127.0.0.13", 445);
    if (!share.listening()) GTEST_SKIP() << "cannot listen on 127.0.0.13:445 here";
    Answer remote;
    const DWORD ticket = openInBackground("\\\\127.0.0.13\\SHARE\\a.mp3", remote);
    EXPECT_NE(ticket, 0u);

    // The open has reached the peer, and is still waiting for it.
    ASSERT_TRUE(share.accepted(5000ms));
    EXPECT_FALSE(remote.came);

    MCIDEVICEID local = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), local), 0u);
    EXPECT_EQ(play(local, 0), 0u);
    EXPECT_EQ(status(local, MCI_STATUS_MODE), static_cast<DWORD_PTR>(MCI_MODE_PLAY));
    EXPECT_FALSE(remote.came);

    share.close();
    ASSERT_TRUE(runUntil([&] { return remote.came; }, 15000ms));
    EXPECT_NE(remote.error, 0u);
    EXPECT_EQ(remote.device, 0);
}

// The file a program starts with opens while it makes its window; its own open then takes it
// over, at once when it is done, else when it is, with the notification it asked for.
TEST_F(OpenInBackground, AnOpenAheadIsTakenOverByTheOpenOfTheSameFile) {
    for (const bool doneFirst : {false, true}) {
        SCOPED_TRACE(doneFirst ? "claimed once done" : "claimed while opening");
        mciOpenAhead(media("tone2s.mp3").c_str());
        if (doneFirst) runFor(2000ms);
        EXPECT_TRUE(mci::openDevices().empty());  // nobody has asked for it yet
        RecordingTarget target;
        Answer answer;
        const DWORD ticket =
            openInBackground(media("tone2s.mp3"), answer, MCI_WAIT | MCI_NOTIFY, target.callback());
        EXPECT_EQ(answer.came, doneFirst);
        EXPECT_EQ(ticket == 0, doneFirst);
        ASSERT_TRUE(runUntil([&] { return answer.came; }));
        ASSERT_EQ(answer.error, 0u);
        EXPECT_EQ(mci::openDevices(), std::vector<MCIDEVICEID>{answer.device});
        EXPECT_NEAR(static_cast<double>(status(answer.device, MCI_STATUS_LENGTH)), 2000.0, 60.0);
        ASSERT_TRUE(target.waitForCount(1));
        EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, answer.device}));
        ASSERT_EQ(seek(answer.device, 1800), 0u);
        ASSERT_EQ(play(answer.device, MCI_NOTIFY, target.callback()), 0u);
        ASSERT_TRUE(target.waitForCount(2));
        EXPECT_EQ(target.received[1], (Notification{MCI_NOTIFY_SUCCESSFUL, answer.device}));
        mciCloseAll();
    }
}

TEST_F(OpenInBackground, AnOpenOfAnotherFileGivesTheOpenAheadUp) {
    mciOpenAhead(media("tone2s.mp3").c_str());
    Answer other;
    EXPECT_NE(openInBackground(media("short05.mp3"), other), 0u);
    ASSERT_TRUE(runUntil([&] { return other.came; }));
    ASSERT_EQ(other.error, 0u);
    runFor(500ms);  // the open ahead has ended by now, and was closed
    EXPECT_EQ(mci::openDevices(), std::vector<MCIDEVICEID>{other.device});
    // The same file again is a fresh open.
    Answer again;
    EXPECT_NE(openInBackground(media("tone2s.mp3"), again), 0u);
    ASSERT_TRUE(runUntil([&] { return again.came; }));
    EXPECT_EQ(again.error, 0u);
    EXPECT_EQ(mci::openDevices().size(), 2u);
}

TEST_F(OpenInBackground, AGivenUpOpenNeverAnswersAndLeavesNoDevice) {
    Answer answer;
    const DWORD ticket = openInBackground(media("tone2s.mp3"), answer);
    ASSERT_NE(ticket, 0u);
    mciCancelOpen(ticket);
    mciCloseAll();  // waits for the open's thread, and lands what it opened
    runUntil([&] { return answer.came; }, 100ms);
    EXPECT_FALSE(answer.came);
    EXPECT_TRUE(mci::openDevices().empty());
}

}  // namespace
}  // namespace mcitest
