// A real libmpv device with null outputs: opening by extension, playing to the end, positions,
// seeking, pausing, waiting.
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MciTestSupport.h"

using namespace mcitest;

namespace {

class Playback : public MciTest {};

struct OpenCase {
    const char* file;
    DWORD deviceType;
    DWORD hasVideo;
};

const OpenCase kOpenCases[] = {
    {"tone2s.wav", MCI_DEVTYPE_WAVEFORM_AUDIO, 0},
    {"tone2s.mp3", MCI_DEVTYPE_DIGITAL_VIDEO, 0},
    {"clip2s.mpg", MCI_DEVTYPE_DIGITAL_VIDEO, 1},
};

}  // namespace

TEST_F(Playback, OpensByExtensionWithTheFiveCapabilities) {
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.file);
        MCIDEVICEID id = 0;
        ASSERT_EQ(openElement(media(c.file), id), 0u);
        EXPECT_NE(id, 0);
        EXPECT_EQ(capability(id, MCI_GETDEVCAPS_CAN_PLAY), 1u);
        EXPECT_EQ(capability(id, MCI_GETDEVCAPS_CAN_RECORD), 0u);
        EXPECT_EQ(capability(id, MCI_GETDEVCAPS_CAN_EJECT), 0u);
        EXPECT_EQ(capability(id, MCI_GETDEVCAPS_HAS_VIDEO), c.hasVideo);
        EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE), c.deviceType);
        EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
        EXPECT_EQ(status(id, MCI_STATUS_POSITION), 0u);
        EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_LENGTH)), 2000.0, 60.0);
    }
}

TEST_F(Playback, WhereGivesThePictureSizeOrAnEmptyRectangle) {
    MCIDEVICEID video = 0, audio = 0;
    ASSERT_EQ(openElement(media("clip2s.mpg"), video), 0u);
    ASSERT_EQ(openElement(media("tone2s.wav"), audio), 0u);
    for (DWORD which : {MCI_ANIM_WHERE_SOURCE, MCI_ANIM_WHERE_DESTINATION}) {
        MCI_ANIM_RECT_PARMS p;
        ASSERT_EQ(mciSendCommand(video, MCI_WHERE, which, reinterpret_cast<DWORD_PTR>(&p)), 0u);
        EXPECT_EQ(p.rc.right - p.rc.left, 160);
        EXPECT_EQ(p.rc.bottom - p.rc.top, 120);
        MCI_ANIM_RECT_PARMS none;
        ASSERT_EQ(mciSendCommand(audio, MCI_WHERE, which, reinterpret_cast<DWORD_PTR>(&none)), 0u);
        EXPECT_EQ(none.rc.right, 0);
        EXPECT_EQ(none.rc.bottom, 0);
    }
}

TEST_F(Playback, PlaysToTheEndInRealTimeAndStopsAtTheLength) {
    RecordingTarget target;
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("short05.mp3"), id), 0u);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    EXPECT_TRUE(target.received.empty());  // never from inside a command
    ASSERT_TRUE(target.waitForCount(1, 3000ms));
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Playback, AStatusQuerySeesTheEndWithoutTheEventLoop) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("short05.mp3"), id), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    QElapsedTimer timer;
    timer.start();
    // No event loop runs here: the query itself must notice the end.
    while (status(id, MCI_STATUS_MODE) == MCI_MODE_PLAY && timer.elapsed() < 3000) {
        ::usleep(5000);
    }
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Playback, PositionsMoveSmoothlyWithTheClock) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    QElapsedTimer timer;
    timer.start();
    DWORD_PTR previous = 0;
    int distinct = 0, samples = 0;
    while (timer.elapsed() < 600) {
        const DWORD_PTR position = status(id, MCI_STATUS_POSITION);
        EXPECT_GE(position, previous);
        if (position != previous) ++distinct;
        previous = position;
        ++samples;
        ::usleep(5000);
    }
    EXPECT_NEAR(static_cast<double>(previous), static_cast<double>(timer.elapsed()), 150.0);
    EXPECT_GT(distinct, samples / 2) << "positions should move in small steps";
}

TEST_F(Playback, WaitingPlayReturnsAtTheEnd) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("short05.mp3"), id), 0u);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(play(id, MCI_WAIT), 0u);
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Playback, SeekLeavesTheDeviceStoppedThere) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.mp3"), id), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    runFor(150ms);
    ASSERT_EQ(seek(id, 1234), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1234u);
    runFor(100ms);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1234u);
    // Playing again continues from there.
    ASSERT_EQ(play(id, 0), 0u);
    runFor(200ms);
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_POSITION)), 1434.0, 100.0);
}

TEST_F(Playback, SeekToTheEndAndToTheStart) {
    RecordingTarget target;
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.mp3"), id), 0u);
    const DWORD_PTR length = status(id, MCI_STATUS_LENGTH);
    ASSERT_EQ(seek(id, static_cast<DWORD>(length)), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    // A play at the end ends at once, notifying successfully.
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 1000ms));
    EXPECT_EQ(target.received[0].code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);

    MCI_SEEK_PARMS start;
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START,
                             reinterpret_cast<DWORD_PTR>(&start)),
              0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 0u);
    MCI_SEEK_PARMS end;
    ASSERT_EQ(
        mciSendCommand(id, MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_END, reinterpret_cast<DWORD_PTR>(&end)),
        0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);
    EXPECT_EQ(seek(id, static_cast<DWORD>(length) + 1), MCIERR_OUTOFRANGE);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);
}

TEST_F(Playback, PauseHoldsThePositionAndResumeGoesOn) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    ASSERT_EQ(play(id, 0), 0u);
    runFor(300ms);
    ASSERT_EQ(simple(id, MCI_PAUSE, MCI_WAIT), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
    const DWORD_PTR held = status(id, MCI_STATUS_POSITION);
    EXPECT_NEAR(static_cast<double>(held), 300.0, 100.0);
    runFor(200ms);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), held);
    ASSERT_EQ(simple(id, MCI_RESUME, 0), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    runFor(200ms);
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_POSITION)), held + 200.0, 100.0);
    ASSERT_EQ(simple(id, MCI_STOP, MCI_WAIT), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(simple(id, MCI_RESUME, 0), MCIERR_NONAPPLICABLE_FUNCTION);
}

TEST_F(Playback, TimeFormatIsMilliseconds) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), id), 0u);
    MCI_SET_PARMS p;
    p.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&p)),
              0u);
    p.dwTimeFormat = MCI_FORMAT_HMS;
    EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&p)),
              MCIERR_BAD_TIME_FORMAT);
    EXPECT_EQ(status(id, MCI_STATUS_TIME_FORMAT), MCI_FORMAT_MILLISECONDS);
    // With no device: refused, nothing else happens.
    EXPECT_EQ(mciSendCommand(0, MCI_SET, MCI_NOTIFY | MCI_SET_TIME_FORMAT,
                             reinterpret_cast<DWORD_PTR>(&p)),
              MCIERR_INVALID_DEVICE_ID);
}

TEST_F(Playback, CloseAllClosesEveryDeviceQuickly) {
    std::vector<MCIDEVICEID> ids;
    for (const char* file : {"tone2s.wav", "tone2s.mp3", "clip2s.mpg"}) {
        MCIDEVICEID id = 0;
        ASSERT_EQ(openElement(media(file), id), 0u);
        ASSERT_EQ(play(id, 0), 0u);
        ids.push_back(id);
    }
    QElapsedTimer timer;
    timer.start();
    mciCloseAll();
    EXPECT_LT(timer.elapsed(), 2000);
    for (MCIDEVICEID id : ids) {
        MCI_STATUS_PARMS p;
        p.dwItem = MCI_STATUS_MODE;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&p)),
                  MCIERR_INVALID_DEVICE_ID);
    }
}

TEST_F(Playback, EachOpenGetsANewDevice) {
    MCIDEVICEID first = 0, second = 0;
    ASSERT_EQ(openElement(media("tone2s.wav"), first), 0u);
    ASSERT_EQ(openElement(media("tone2s.wav"), second), 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(simple(first, MCI_CLOSE, MCI_WAIT), 0u);
    EXPECT_EQ(simple(first, MCI_CLOSE, MCI_WAIT), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(status(second, MCI_STATUS_MODE), MCI_MODE_STOP);
}

TEST_F(Playback, WithNoSoundServerPlaybackStillRunsInRealTime) {
    expectEngineErrors();  // the outputs tried first report their failure
    ::unsetenv("VURO_MCI_AO");
    ::setenv("PULSE_SERVER", ("unix:" + configDir_ + "/no-server").c_str(), 1);
    MCIDEVICEID id = 0;
    const MCIERROR opened = openElement(media("short05.mp3"), id);
    QElapsedTimer timer;
    timer.start();
    const MCIERROR played = opened ? opened : play(id, MCI_WAIT);
    const qint64 took = timer.elapsed();
    ::setenv("VURO_MCI_AO", "null", 1);
    ::unsetenv("PULSE_SERVER");
    ASSERT_EQ(opened, 0u);
    ASSERT_EQ(played, 0u);
    EXPECT_GE(took, 450);
    EXPECT_LT(took, 1500);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Playback, ManyOpensAndClosesNeitherHangNorPile) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto before = threads();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 25; ++i) {
        MCIDEVICEID id = 0;
        ASSERT_EQ(openElement(media(i % 2 ? "tone2s.mp3" : "clip2s.mpg"), id), 0u);
        ASSERT_EQ(play(id, 0), 0u);
        ASSERT_EQ(simple(id, MCI_CLOSE, i % 3 ? MCI_WAIT : 0), 0u);
    }
    mciCloseAll();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_LE(threads(), before + 2);
}

// libcdio is not checked: Debian's libmpv links it for its own cdda:// input.
TEST_F(Playback, APlayedMp3LeavesTheSynthesiserUnloaded) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(media("short05.mp3"), id), 0u);
    ASSERT_EQ(play(id, MCI_WAIT), 0u);
    std::ifstream maps("/proc/self/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    ASSERT_NE(mapped.find("libmpv"), std::string::npos) << "no libraries seen in the maps";
    EXPECT_EQ(mapped.find("libfluidsynth"), std::string::npos);
    EXPECT_EQ(mapped.find("libinstpatch"), std::string::npos);
}
