// The library against the services of the test fixtures: a UNC element read from the private smbd,
// and the default audio output reaching the private PulseAudio server.
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "UncShare.h"
#include "share/RunProgram.h"
#include "share/ShareService.h"

using namespace mcitest;

namespace mcitest {

void Unc::SetUpTestSuite() {
    ASSERT_NE(std::getenv("VURO_SMB_CONF"), nullptr) << "runs against the private smbd";
    const char* runtime = std::getenv("VURO_TEST_RUNTIME");
    folder_ = fs::path(runtime ? runtime : "/tmp") / "mci-unc";
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "sub dir");
    fs::copy_file(media("tone2s.mp3"), folder_ / "tone2s.mp3");
    fs::copy_file(media("short05.mp3"), folder_ / "sub dir" / "Short 05.MP3");
    // The guest account (nobody) reads the files.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    fs::permissions(folder_, fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    UsershareService share;
    share.DelShare(nullptr, kShare);
    ASSERT_EQ(share.AddShare(nullptr, folder_.c_str(), kShare, "mci tests", 0, 0x0201, "", ""),
              NERR_Success)
        << share.lastMessage();
}

void Unc::TearDownTestSuite() { UsershareService().DelShare(nullptr, kShare); }

fs::path Unc::folder_;

}  // namespace mcitest

namespace {

const std::string kUnc = std::string("\\\\127.0.0.1\\") + kShare + "\\";

}  // namespace

TEST_F(Unc, PlaysAnElementFromTheShare) {
    RecordingTarget target;
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(kUnc + "sub dir\\Short 05.MP3", id), 0u);
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_LENGTH)), 500.0, 60.0);
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 3000ms));
    EXPECT_EQ(target.received[0].code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Unc, SeeksWithinAnElementFromTheShare) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(kUnc + "tone2s.mp3", id), 0u);
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_LENGTH)), 2000.0, 60.0);
    ASSERT_EQ(seek(id, 1700), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 1700u);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(play(id, MCI_WAIT), 0u);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
}

TEST_F(Unc, AMissingElementIsRefusedPromptly) {
    MCIDEVICEID id = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_NE(openElement(kUnc + "missing.mp3", id), 0u);
    EXPECT_NE(openElement(std::string("\\\\127.0.0.1\\NOSUCHSHARE$\\a.mp3"), id), 0u);
    EXPECT_LT(timer.elapsed(), 8000);
}

TEST_F(Unc, PlaysOnIntoACuedElementOfTheShareAndSkipsOneThatIsNotThere) {
    struct Case {
        std::string cue;
        bool playsOn;
    };
    const Case cases[] = {
        {kUnc + "sub dir\\Short 05.MP3", true},
        {kUnc + "missing.mp3", false},  // found out by the check, not by the cue's caller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        RecordingTarget target;
        MCIDEVICEID id = 0;
        ASSERT_EQ(openElement(kUnc + "tone2s.mp3", id), 0u);
        EXPECT_EQ(mciCue(id, c.cue.c_str()), 0u);
        ASSERT_EQ(seek(id, 1000), 0u);
        ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
        ASSERT_TRUE(target.waitForCount(1, 5000ms));
        EXPECT_EQ(target.received[0].code, MCI_NOTIFY_SUCCESSFUL);
        EXPECT_EQ(mciCueTaken(id), c.playsOn);
        mciCloseAll();
    }
}

class SoundServer : public MciTest {};

TEST_F(SoundServer, TheDefaultOutputReachesTheSoundServer) {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs against the private PulseAudio";
    ::unsetenv("VURO_MCI_AO");
    MCIDEVICEID id = 0;
    const MCIERROR opened = openElement(media("tone2s.wav"), id);
    bool streamSeen = false;
    if (opened == 0 && play(id, 0) == 0) {
        runFor(300ms);
        const ProgramResult sinks =
            runProgram({"pactl", "list", "short", "sink-inputs"}, std::chrono::seconds(5));
        streamSeen = sinks.ok() && !sinks.out.empty();
        EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
        EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_POSITION)), 300.0, 150.0);
    }
    ::setenv("VURO_MCI_AO", "null", 1);
    ASSERT_EQ(opened, 0u);
    EXPECT_TRUE(streamSeen) << "no stream on the sound server";
}
