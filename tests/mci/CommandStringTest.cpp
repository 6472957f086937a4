// The command string reader: words case-insensitive, any blanks between them, an error code and
// no change for anything it does not know.
#include <cstdlib>
#include <fstream>

#include "MciTestSupport.h"
#include "mci/CdDoor.h"

using namespace mcitest;

namespace {

// One command line for mciSendString and the status it must give back, where zero means accepted.
struct StringCase {
    const char* command;
    MCIERROR expected;
};

// With no device open and no CD drive.
const StringCase kCases[] = {
    {"", MCIERR_MISSING_COMMAND_STRING},
    {" \t ", MCIERR_MISSING_COMMAND_STRING},
    {"frobnicate all", MCIERR_UNRECOGNIZED_COMMAND},
    {"play", MCIERR_UNRECOGNIZED_COMMAND},
    {"set", MCIERR_MISSING_DEVICE_NAME},
    {"set all", MCIERR_MISSING_PARAMETER},
    {"set all audio", MCIERR_MISSING_PARAMETER},
    {"set all audio left", MCIERR_MISSING_PARAMETER},
    {"set all audio middle on", MCIERR_UNRECOGNIZED_KEYWORD},
    {"set all audio left maybe", MCIERR_UNRECOGNIZED_KEYWORD},
    {"set all volume 5", MCIERR_UNRECOGNIZED_KEYWORD},
    {"set all audio left on extra", MCIERR_EXTRA_CHARACTERS},
    {"set all audio all on", 0},
    {"set all audio all off", 0},
    {"set all audio left on", 0},
    {"set all audio right on", 0},
    {"  SET\tALL  audio   LEFT on  ", 0},
    {"Set All Audio Right On\r\n", 0},
    {"set \"all\" audio left on", 0},
    {"set \"all audio left on", MCIERR_NO_CLOSING_QUOTE},
    {"set all audio left on wait notify", 0},
    {"set all audio left on wait wait", MCIERR_DUPLICATE_FLAGS},
    {"set nodevice audio left on", MCIERR_INVALID_DEVICE_NAME},
    {"set cdaudio audio left on", MCIERR_INVALID_DEVICE_NAME},
    {"set cdaudio door open", MCIERR_DEVICE_NOT_INSTALLED},
    {"Set cdaudio door closed", MCIERR_DEVICE_NOT_INSTALLED},
    {"SET CDAUDIO DOOR OPEN WAIT", MCIERR_DEVICE_NOT_INSTALLED},
    {"set cdaudio door ajar", MCIERR_UNRECOGNIZED_KEYWORD},
    {"set cdaudio door", MCIERR_MISSING_PARAMETER},
    {"set nodevice door open", MCIERR_INVALID_DEVICE_NAME},
    {"close nodevice", MCIERR_INVALID_DEVICE_NAME},
    {"close all", 0},
    {"close all now", MCIERR_EXTRA_CHARACTERS},
};

// Points the CD drive at a path in the test's folder that this fixture never creates. The door
// rows of the table then meet no drive and expect MCIERR_DEVICE_NOT_INSTALLED on any machine.
class CommandString : public MciTest {
  protected:
    void SetUp() override {
        MciTest::SetUp();
        ::setenv("VURO_MCI_CDROM", (configDir_ + "/no-such-drive").c_str(), 1);
    }
    // setenv changes the whole process, so the variable is removed here; otherwise later tests in
    // the same run would still look for the missing drive.
    void TearDown() override {
        ::unsetenv("VURO_MCI_CDROM");
        MciTest::TearDown();
    }
};

}  // namespace

// Each row gets a 16-byte answer buffer filled with text beforehand. Every command, accepted or
// refused, must leave it an empty string, so a caller never reads its own old bytes back as a
// reply.
TEST_F(CommandString, Table) {
    for (const StringCase& c : kCases) {
        char answer[16] = "untouched";
        EXPECT_EQ(mciSendString(c.command, answer, sizeof answer, 0), c.expected)
            << "\"" << c.command << "\"";
        EXPECT_STREQ(answer, "");
    }
    // A null command is checked outside the loop, because the loop streams the command text into
    // its failure message and a null pointer cannot be streamed that way.
    EXPECT_EQ(mciSendString(nullptr, nullptr, 0, 0), MCIERR_MISSING_COMMAND_STRING);
}

// Calls the door control directly with three paths that are not drives: a character device, a
// regular file and a path that does not exist. Each must give MCIERR_DEVICE_NOT_INSTALLED.
TEST_F(CommandString, TheCdDoorWithoutADriveIsAnErrorNotACrash) {
    EXPECT_EQ(mci::setCdDoor(true, "/dev/null"), MCIERR_DEVICE_NOT_INSTALLED);
    const std::string plain = configDir_ + "/plain-file";
    std::ofstream(plain) << "not a drive";
    EXPECT_EQ(mci::setCdDoor(false, plain), MCIERR_DEVICE_NOT_INSTALLED);
    EXPECT_EQ(mci::setCdDoor(true, configDir_ + "/missing"), MCIERR_DEVICE_NOT_INSTALLED);
    ::unsetenv("VURO_MCI_CDROM");
    // With the variable unset, the drive path falls back to /dev/cdrom.
    EXPECT_EQ(mci::cdDrivePath(), "/dev/cdrom");
}

// Opens the WAV under the alias Tune and the MP3 by file name, then reaches them by all, by the
// alias written in other case, and by the type name MPEGVideo.
TEST_F(CommandString, ReachesOpenDevicesByAllAliasOrType) {
    MCI_OPEN_PARMS p;
    const std::string wav = media("tone2s.wav");
    p.lpstrElementName = wav.c_str();
    p.lpstrAlias = "Tune";
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS,
                             reinterpret_cast<DWORD_PTR>(&p)),
              0u);
    MCIDEVICEID other = 0;
    ASSERT_EQ(openElement(media("tone2s.mp3"), other), 0u);
    // The same parameters again, so the alias Tune is already taken and the open is refused.
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS,
                             reinterpret_cast<DWORD_PTR>(&p)),
              MCIERR_DUPLICATE_ALIAS);

    EXPECT_EQ(mciSendString("set all audio left on", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set tune audio right off", nullptr, 0, 0), 0u);
    EXPECT_EQ(mciSendString("set MPEGVideo audio all on", nullptr, 0, 0), 0u);
    // Sent through all, door commands reach devices that are not CD devices and give
    // MCIERR_UNSUPPORTED_FUNCTION, not the missing-drive error.
    EXPECT_EQ(mciSendString("set all door open", nullptr, 0, 0), MCIERR_UNSUPPORTED_FUNCTION);

    RecordingTarget target;
    // With notify, each device that all reaches posts its own success, so two open devices give
    // two notifications, expected in the order they were opened.
    EXPECT_EQ(mciSendString("set all audio all on notify", nullptr, 0, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(2));
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, p.wDeviceID},
                                                          {MCI_NOTIFY_SUCCESSFUL, other}}));

    EXPECT_EQ(mciSendString("close tune wait", nullptr, 0, 0), 0u);
    // After the close the alias names no device, while the other device stays open and stopped.
    EXPECT_EQ(mciSendString("close tune", nullptr, 0, 0), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(status(other, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(mciSendString("close all", nullptr, 0, 0), 0u);
}
