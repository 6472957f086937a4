// The CD audio device on a disc image written here (a .cue and .bin of two tones), played by the
// real libmpv through its CD reader; and the refusals when there is no drive, disc or track.
#include <QElapsedTimer>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "MciTestSupport.h"
#include "WavSound.h"

using namespace mcitest;

namespace {

constexpr int kRate = 44100;
constexpr int kSectorsPerSecond = 75;
// Each track: seconds and the frequency of its tone.
struct Tone {
    int seconds;
    double hz;
};
constexpr Tone kTracks[] = {{2, 440}, {3, 880}};

// A CD image: 16-bit stereo tones, one track each, and the cue sheet that describes them.
std::string writeDisc(const std::string& folder) {
    std::ofstream bin(folder + "/disc.bin", std::ios::binary);
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    int sector = 0;
    for (size_t t = 0; t < std::size(kTracks); ++t) {
        char index[128];
        std::snprintf(index, sizeof index, "  TRACK %02zu AUDIO\n    INDEX 01 %02d:%02d:%02d\n",
                      t + 1, sector / kSectorsPerSecond / 60, sector / kSectorsPerSecond % 60,
                      sector % kSectorsPerSecond);
        cue += index;
        const int frames = kTracks[t].seconds * kRate;
        for (int i = 0; i < frames; ++i) {
            const auto s = static_cast<int16_t>(
                std::lround(12000 * std::sin(2 * M_PI * kTracks[t].hz * i / kRate)));
            const char bytes[4] = {static_cast<char>(s & 0xFF), static_cast<char>(s >> 8),
                                   static_cast<char>(s & 0xFF), static_cast<char>(s >> 8)};
            bin.write(bytes, 4);
        }
        sector += kTracks[t].seconds * kSectorsPerSecond;
    }
    std::ofstream(folder + "/disc.cue") << cue;
    return folder + "/disc.cue";
}

struct Sound {
    double seconds = 0;
    double rms = 0;
    double hz = 0;  // of the left channel
};

// A stereo WAV file as the file output writes it.
std::optional<Sound> measure(const std::string& path) {
    const auto wav = readWav(path);
    if (!wav || wav->channels != 2) return std::nullopt;
    return Sound{wav->seconds(), wav->rms(), wav->frequency(0)};
}

class CdAudio : public MciTest {
  protected:
    void SetUp() override {
        MciTest::SetUp();
        saved_.emplace({"VURO_MCI_AO", "VURO_MCI_CDROM"});
        ::setenv("VURO_MCI_CDROM", writeDisc(configDir_).c_str(), 1);
    }
    void TearDown() override {
        MciTest::TearDown();
        saved_.reset();
    }
    // An element as a CD's file system would show it, in a folder of its own.
    std::string element(const std::string& name, const std::string& bytes = "") {
        const std::string path = configDir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::optional<SavedEnvironment> saved_;
};

MCIERROR openByType(MCIDEVICEID& id) {
    MCI_OPEN_PARMS p;
    p.lpstrDeviceType = "cdaudio";
    const MCIERROR error =
        mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&p));
    id = p.wDeviceID;
    return error;
}

DWORD_PTR trackLength(MCIDEVICEID id, DWORD track) {
    MCI_STATUS_PARMS p;
    p.dwItem = MCI_STATUS_LENGTH;
    p.dwTrack = track;
    EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM | MCI_TRACK,
                             reinterpret_cast<DWORD_PTR>(&p)),
              0u);
    return p.dwReturn;
}

}  // namespace

TEST_F(CdAudio, PlaysItsTrackFromItsStartToItsEnd) {
    const std::string output = configDir_ + "/out.wav";
    ::setenv("VURO_MCI_AO", ("pcm:" + output).c_str(), 1);
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement(element("Track02.cda"), id), 0u);
    const double trackMs = kTracks[1].seconds * 1000.0;
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_LENGTH)), trackMs, 15);
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE), MCI_DEVTYPE_CD_AUDIO);
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_CAN_EJECT), 1u);
    EXPECT_EQ(status(id, MCI_STATUS_NUMBER_OF_TRACKS), std::size(kTracks));
    EXPECT_EQ(status(id, MCI_STATUS_CURRENT_TRACK), 2u);
    EXPECT_EQ(trackLength(id, 1), kTracks[0].seconds * 1000u);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), 0u);

    RecordingTarget target;
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 6000ms));
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), status(id, MCI_STATUS_LENGTH));
    ASSERT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);

    const std::optional<Sound> sound = measure(output);
    ASSERT_TRUE(sound) << "no WAV output in " << output;
    EXPECT_NEAR(sound->seconds, kTracks[1].seconds, 0.1);
    EXPECT_NEAR(sound->hz, kTracks[1].hz, 10);  // the second track's tone, not the first's
    EXPECT_GT(sound->rms, 0.1);
}

// Audio CDs show their tracks as "TrackNN.cda" files that this system does not have: the name
// alone, in any folder, is enough.
TEST_F(CdAudio, ATrackNameThatNoFileHoldsStillNamesTheTrack) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openElement("/media/no such folder/TRACK02.CDA", id), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_CURRENT_TRACK), 2u);
    EXPECT_NEAR(static_cast<double>(status(id, MCI_STATUS_LENGTH)), kTracks[1].seconds * 1000.0,
                15);
    ASSERT_EQ(simple(id, MCI_CLOSE, MCI_WAIT), 0u);
    // Only that form, and only for the CD device: other missing names stay missing.
    for (const char* name : {"/media/nowhere/Track2a.cda", "/media/nowhere/Track02.mp3",
                             "http://127.0.0.1:9/Track01.cda", "-Track01.cda"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openElement(name, id), MCIERR_FILE_NOT_FOUND);
    }
}

TEST_F(CdAudio, OpenedByTypeItPlaysTheWholeDiscAndSeeks) {
    MCIDEVICEID id = 0;
    ASSERT_EQ(openByType(id), 0u);
    const DWORD_PTR length = status(id, MCI_STATUS_LENGTH);
    EXPECT_NEAR(static_cast<double>(length), (kTracks[0].seconds + kTracks[1].seconds) * 1000.0,
                15);
    ASSERT_EQ(seek(id, static_cast<DWORD>(length) - 500), 0u);
    EXPECT_EQ(status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length - 500);
    RecordingTarget target;
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(play(id, MCI_NOTIFY, target.callback()), 0u);
    ASSERT_TRUE(target.waitForCount(1, 3000ms));
    EXPECT_GE(timer.elapsed(), 400);  // in real time
    EXPECT_EQ(target.received, (std::vector<Notification>{{MCI_NOTIFY_SUCCESSFUL, id}}));
    EXPECT_EQ(status(id, MCI_STATUS_POSITION), length);
}

TEST_F(CdAudio, RefusesAtOpenWithAClearError) {
    const std::string disc = std::getenv("VURO_MCI_CDROM");
    const std::string notADisc = element("empty.cue");
    struct Case {
        const char* what;
        std::string drive;
        std::string name;
        std::string bytes;
        MCIERROR error;
    };
    const Case cases[] = {
        {"no drive", configDir_ + "/no-such-drive", "Track01.cda", "", MCIERR_DEVICE_NOT_INSTALLED},
        {"no disc in the drive", notADisc, "Track01.cda", "", MCIERR_DEVICE_NOT_READY},
        {"no such track on the disc", disc, "Track05.cda", "", MCIERR_FILE_NOT_FOUND},
        {"a .cda file that names no track", disc, "notes.cda", "shopping list",
         MCIERR_INVALID_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("VURO_MCI_CDROM", c.drive.c_str(), 1);
        QElapsedTimer timer;
        timer.start();
        MCIDEVICEID id = 0;
        EXPECT_EQ(openElement(element(c.name, c.bytes), id), c.error);
        EXPECT_LT(timer.elapsed(), 1000);
    }
    // The door goes to the same drive as the device.
    ::setenv("VURO_MCI_CDROM", cases[0].drive.c_str(), 1);
    EXPECT_EQ(mciSendString("set cdaudio door open", nullptr, 0, 0), MCIERR_DEVICE_NOT_INSTALLED);
}
