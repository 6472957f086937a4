// Notifications: delivered through the Qt event loop, in order, never from inside a command, with
// the successful / superseded / aborted rules.
#include "MciTestSupport.h"

using namespace mcitest;

namespace {

class Notify : public MciTest {
  protected:
    // EXPECT rather than ASSERT, because an assertion cannot end a function that returns a value;
    // a failed open still returns whatever id the open set.
    MCIDEVICEID openClip(const char* file = "tone2s.wav") {
        MCIDEVICEID id = 0;
        EXPECT_EQ(openElement(media(file), id), 0u);
        return id;
    }
};

using List = std::vector<Notification>;

}  // namespace

TEST_F(Notify, OpenNotifiesWithTheNewDevice) {
    RecordingTarget target;
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id, MCI_WAIT | MCI_NOTIFY, target.callback()), 0u);
    // Even with MCI_WAIT the notification is not delivered inside the command; it arrives only
    // once waitForCount runs the event loop.
    EXPECT_TRUE(target.received.empty());
    ASSERT_TRUE(target.waitForCount(1));
    EXPECT_EQ(target.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
}

TEST_F(Notify, SeekDuringPlayAbortsThePlay) {
    RecordingTarget playTarget, seekTarget;
    const MCIDEVICEID id = openClip();
    ASSERT_EQ(play(id, MCI_NOTIFY, playTarget.callback()), 0u);
    runFor(100ms);
    ASSERT_EQ(seek(id, 500, MCI_WAIT | MCI_NOTIFY, seekTarget.callback()), 0u);
    // The seek leaves the device stopped, not playing from 500.
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    ASSERT_TRUE(seekTarget.waitForCount(1));
    // Gives the play's notification time to arrive, so the check below also sees if anything came
    // after the seek's success.
    runFor(50ms);
    EXPECT_EQ(playTarget.received, (List{{MCI_NOTIFY_ABORTED, id}}));
    EXPECT_EQ(seekTarget.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
}

// A stop or a close ends a notifying play: the play's "aborted" comes before the success of the
// command that ended it (one target sees the order of both), for a closed device too.
TEST_F(Notify, AbortedComesBeforeTheSuccessOfTheCommandThatEndedThePlay) {
    // The casts give the initializer list a single element type.
    for (const DWORD command : {DWORD(MCI_STOP), DWORD(MCI_CLOSE)}) {
        SCOPED_TRACE(command);
        RecordingTarget target;
        const MCIDEVICEID id = openClip();
        ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
        ASSERT_EQ(simple(id, command, MCI_WAIT | MCI_NOTIFY, target.callback()), 0u);
        // Both commands notify the same target, so the order of "aborted" and "successful" is
        // visible in one list.
        ASSERT_TRUE(target.waitForCount(2));
        EXPECT_EQ(target.received, (List{{MCI_NOTIFY_ABORTED, id}, {MCI_NOTIFY_SUCCESSFUL, id}}));
    }
}

TEST_F(Notify, ASecondNotifyingPlaySupersedesTheFirst) {
    RecordingTarget first, second;
    const MCIDEVICEID id = openClip("short05.mp3");
    ASSERT_EQ(play(id, MCI_NOTIFY, first.callback()), 0u);
    runFor(50ms);
    ASSERT_EQ(play(id, MCI_NOTIFY, second.callback()), 0u);
    ASSERT_TRUE(first.waitForCount(1));
    EXPECT_EQ(first.received, (List{{MCI_NOTIFY_SUPERSEDED, id}}));
    // The second play's success waits for the end of the clip, so nothing is there yet when the
    // first is superseded.
    EXPECT_TRUE(second.received.empty());
    ASSERT_TRUE(second.waitForCount(1, 3000ms));
    EXPECT_EQ(second.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
    // The superseded play gets no later success when the clip ends.
    EXPECT_EQ(first.received.size(), 1u);
}

TEST_F(Notify, ANotifyingQuerySupersedesThePlayWhichGoesOn) {
    RecordingTarget playTarget, queryTarget;
    const MCIDEVICEID id = openClip("short05.mp3");
    ASSERT_EQ(play(id, MCI_NOTIFY, playTarget.callback()), 0u);
    MCI_STATUS_PARMS p;
    p.dwCallback = queryTarget.callback();
    p.dwItem = MCI_STATUS_MODE;
    // No MCI_WAIT, yet dwReturn is already filled when the call returns.
    ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_NOTIFY | MCI_STATUS_ITEM,
                             reinterpret_cast<DWORD_PTR>(&p)),
              0u);
    EXPECT_EQ(p.dwReturn, MCI_MODE_PLAY);
    ASSERT_TRUE(queryTarget.waitForCount(1));
    EXPECT_EQ(playTarget.received, (List{{MCI_NOTIFY_SUPERSEDED, id}}));
    EXPECT_EQ(queryTarget.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    // Waits for the play to end on its own, then lets any late notification arrive; the superseded
    // play must still have only the one.
    runUntil([&] { return status(id, MCI_STATUS_MODE) != MCI_MODE_PLAY; }, 3000ms);
    runFor(50ms);
    EXPECT_EQ(playTarget.received.size(), 1u);
}

TEST_F(Notify, APlayWithoutNotifyKeepsTheEarlierRequest) {
    RecordingTarget target;
    const MCIDEVICEID id = openClip("short05.mp3");
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    // A play without MCI_NOTIFY leaves the pending notify request in place, so the success still
    // comes at the clip's end.
    ASSERT_EQ(play(id, 0), 0u);
    ASSERT_TRUE(target.waitForCount(1, 3000ms));
    EXPECT_EQ(target.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
}

TEST_F(Notify, PauseAbortsAndAResumeNotifiesAtTheEnd) {
    RecordingTarget playTarget, resumeTarget;
    const MCIDEVICEID id = openClip("short05.mp3");
    ASSERT_EQ(play(id, MCI_NOTIFY, playTarget.callback()), 0u);
    runFor(100ms);
    // A pause without MCI_NOTIFY still aborts the notifying play.
    ASSERT_EQ(simple(id, MCI_PAUSE, MCI_WAIT), 0u);
    ASSERT_TRUE(playTarget.waitForCount(1));
    EXPECT_EQ(playTarget.received, (List{{MCI_NOTIFY_ABORTED, id}}));
    ASSERT_EQ(simple(id, MCI_RESUME, MCI_NOTIFY, resumeTarget.callback()), 0u);
    ASSERT_TRUE(resumeTarget.waitForCount(1, 3000ms));
    EXPECT_EQ(resumeTarget.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
    // The resumed play ran to the end: position equals length.
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Notify, AFailedCommandPostsNothingAndChangesNothing) {
    RecordingTarget playTarget, seekTarget;
    const MCIDEVICEID id = openClip("short05.mp3");
    ASSERT_EQ(play(id, MCI_NOTIFY, playTarget.callback()), 0u);
    // The out-of-range seek fails, posts nothing, and leaves the play going and its request
    // pending.
    EXPECT_EQ(seek(id, 999999, MCI_WAIT | MCI_NOTIFY, seekTarget.callback()), MCIERR_OUTOFRANGE);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    ASSERT_TRUE(playTarget.waitForCount(1, 3000ms));
    EXPECT_EQ(playTarget.received, (List{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_TRUE(seekTarget.received.empty());
}

TEST_F(Notify, AnUnregisteredTargetGetsNothing) {
    auto target = std::make_unique<RecordingTarget>();
    const MCIDEVICEID id = openClip("short05.mp3");
    ASSERT_EQ(play(id, MCI_NOTIFY, target->callback()), 0u);
    ASSERT_EQ(simple(id, MCI_STOP, MCI_WAIT | MCI_NOTIFY, target->callback()), 0u);
    // Unregistering drops notifications already queued for this target.
    target->unregister();  // the notifications are queued already
    runFor(100ms);
    EXPECT_TRUE(target->received.empty());
}

TEST_F(Notify, NotificationsKeepTheirOrderAcrossDevices) {
    RecordingTarget target;
    const MCIDEVICEID a = openClip(), b = openClip();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(simple(a, MCI_STOP, MCI_WAIT | MCI_NOTIFY, target.callback()), 0u);
        ASSERT_EQ(simple(b, MCI_STOP, MCI_WAIT | MCI_NOTIFY, target.callback()), 0u);
    }
    // Six notifications: three rounds of one stop on each of the two devices.
    ASSERT_TRUE(target.waitForCount(6));
    const Notification ok_a{MCI_NOTIFY_SUCCESSFUL, a}, ok_b{MCI_NOTIFY_SUCCESSFUL, b};
    EXPECT_EQ(target.received, (List{ok_a, ok_b, ok_a, ok_b, ok_a, ok_b}));
}

TEST_F(Notify, CloseAllDevicesAtOnce) {
    RecordingTarget target;
    // The ids are not kept; the all-device close below closes both.
    openClip();
    openClip();
    MCI_GENERIC_PARMS p;
    p.dwCallback = target.callback();
    ASSERT_EQ(mciSendCommand(MCI_ALL_DEVICE_ID, MCI_CLOSE, MCI_WAIT | MCI_NOTIFY,
                             reinterpret_cast<DWORD_PTR>(&p)),
              0u);
    ASSERT_TRUE(target.waitForCount(1));
    // One notification for the whole close of all devices.
    EXPECT_EQ(target.received[0].code, MCI_NOTIFY_SUCCESSFUL);
    // Play is refused for the all-device id.
    EXPECT_EQ(mciSendCommand(MCI_ALL_DEVICE_ID, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&p)),
              MCIERR_CANNOT_USE_ALL);
}

TEST_F(Notify, CommandsCheckTheirFlagsAndBlocks) {
    const MCIDEVICEID id = openClip();
    // 0x0999 is not a command.
    EXPECT_EQ(mciSendCommand(id, 0x0999, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(mciSendCommand(id, MCI_STOP, MCI_WAIT | 0x10000, 0), MCIERR_UNRECOGNIZED_KEYWORD);
    // MCI_NOTIFY needs a block to carry the callback, whereas the stop with MCI_WAIT alone accepts
    // a null block.
    EXPECT_EQ(mciSendCommand(id, MCI_STOP, MCI_NOTIFY, 0), MCIERR_NULL_PARAMETER_BLOCK);
    EXPECT_EQ(mciSendCommand(id, MCI_STOP, MCI_WAIT, 0), 0u);
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, 0), MCIERR_NULL_PARAMETER_BLOCK);
    MCI_STATUS_PARMS status;
    // A status without MCI_STATUS_ITEM names nothing to report.
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)),
              MCIERR_MISSING_PARAMETER);
    MCI_SEEK_PARMS seek;
    // A seek without a flag that gives its position is missing that position.
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek)),
              MCIERR_MISSING_PARAMETER);
    // Seeking to the start and to the end at once cannot both be done.
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_SEEK_TO_START | MCI_SEEK_TO_END,
                             reinterpret_cast<DWORD_PTR>(&seek)),
              MCIERR_FLAGS_NOT_COMPATIBLE);
    MCI_ANIM_RECT_PARMS where;
    EXPECT_EQ(mciSendCommand(id, MCI_WHERE, MCI_ANIM_WHERE_SOURCE | MCI_ANIM_WHERE_DESTINATION,
                             reinterpret_cast<DWORD_PTR>(&where)),
              MCIERR_FLAGS_NOT_COMPATIBLE);
    // Device id 0 names no open device.
    EXPECT_EQ(mciSendCommand(0, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
    // An open needs a block for the element name even without a device id.
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT, 0), MCIERR_NULL_PARAMETER_BLOCK);
}
