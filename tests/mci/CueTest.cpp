// Playing on without a pause: a libmpv device cued with the next element moves on to it when its
// media end (or when a play is sought to the end), stands at its end meanwhile, and the next open
// of that element takes over the sound that already plays.
#include "MciTestSupport.h"

using namespace mcitest;

namespace {

class Cue : public MciTest {};

// Opens the element the device played on into: it is already playing.
MCIDEVICEID openTakenOver(const std::string& path) {
    MCIDEVICEID next = 0;
    EXPECT_EQ(openElement(path, next), 0u);
    EXPECT_EQ(status(next, MCI_STATUS_MODE), MCI_MODE_PLAY);
    return next;
}

// A two-second tone, cued on into a short clip and playing, sought to its end.
void seekToTheEndWhileCued(MCIDEVICEID& id) {
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    ASSERT_EQ(mciCue(id, media("short05.mp3").c_str()), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    runFor(300ms);
    ASSERT_EQ(seek(id, 2000), 0u);
}

}  // namespace

TEST_F(Cue, TheCuedElementFollowsTheEndAndItsOpenTakesItOver) {
    RecordingTarget target;
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    ASSERT_EQ(mciCue(id, media("short05.mp3").c_str()), 0u);
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    EXPECT_FALSE(mciCueTaken(id));
    ASSERT_TRUE(target.waitForCount(1, 5000ms));
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_TRUE(mciCueTaken(id));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 2000u);
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH), 2000u);

    ASSERT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
    const MCIDEVICEID next = openTakenOver(media("short05.mp3"));
    EXPECT_NE(next, id);
    ASSERT_EQ(play(next, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(2, 3000ms));
    EXPECT_EQ(target.received[1], (Notification{MCI_NOTIFY_SUCCESSFUL, next}));
    EXPECT_EQ(status(next, MCI_STATUS_POSITION), status(next, MCI_STATUS_LENGTH));
}

// The device stands at its end, moved on; closed, its cue's open takes over the sound.
void expectMovedOnAndTakenOver(MCIDEVICEID id) {
    EXPECT_TRUE(mciCueTaken(id));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 2000u);
    ASSERT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
    openTakenOver(media("short05.mp3"));
}

TEST_F(Cue, ASeekToTheEndWhilePlayingMovesOnAtOnce) {
    MCIDEVICEID id = 0;
    ASSERT_NO_FATAL_FAILURE(seekToTheEndWhileCued(id));
    expectMovedOnAndTakenOver(id);
}

TEST_F(Cue, ASeekToTheEndAfterTheEngineMovedOnLeavesTheCuePlaying) {
    MCIDEVICEID id = 0;
    ASSERT_NO_FATAL_FAILURE(seekToTheEndWhileCued(id));
    ASSERT_EQ(seek(id, 2000), 0u);  // as "next" does when the end has not been seen yet
    expectMovedOnAndTakenOver(id);
}

TEST_F(Cue, ADeviceThatPlayedOnPlaysItsOwnElementAgainWhenAskedTo) {
    MCIDEVICEID id = 0;
    ASSERT_NO_FATAL_FAILURE(seekToTheEndWhileCued(id));
    ASSERT_TRUE(mciCueTaken(id));
    ASSERT_EQ(seek(id, 500), 0u);
    EXPECT_FALSE(mciCueTaken(id));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 500u);
    EXPECT_EQ(status(id, MCI_STATUS_LENGTH), 2000u);
    RecordingTarget target;
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 5000ms));
    EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, id}));
    EXPECT_TRUE(mciCueTaken(id));  // and played on again at the end
}

TEST_F(Cue, WhatCannotBePlayedOnIntoIsRefusedOrNotReached) {
    struct Case {
        const char* what;
        const char* device;
        std::string cue;
        MCIERROR error;
    };
    const Case cases[] = {
        {"a missing file", "tone2s.wav", media("missing.mp3"), MCIERR_FILE_NOT_FOUND},
        {"from a device with a picture", "clip2s.mpg", media("short05.mp3"),
         MCIERR_UNSUPPORTED_FUNCTION},
        {"a file that is no media (found out before the end)", "short05.mp3", media("notmedia.mp3"),
         0},
    };
    expectEngineErrors();  // the MPEG-1 clip's sound decoder complains after the seek into it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTarget target;
        MCIDEVICEID id = 0;
        ASSERT_EQ(openElement(media(c.device), id), 0u);
        EXPECT_EQ(mciCue(id, c.cue.c_str()), c.error);
        ASSERT_EQ(seek(id, status(id, MCI_STATUS_LENGTH) - 300), 0u);
        ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
        ASSERT_TRUE(target.waitForCount(1, 3000ms));
        // The device ends as one without a cue does, at its end.
        EXPECT_EQ(target.received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, id}));
        EXPECT_FALSE(mciCueTaken(id));
        EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
        mciCloseAll();
    }
    EXPECT_EQ(mciCue(0x7777, media("short05.mp3").c_str()), MCIERR_INVALID_DEVICE_ID);
}
