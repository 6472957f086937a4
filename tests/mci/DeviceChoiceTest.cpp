// Device choice by extension through the profile files, with the built-in entries as fallback.
#include <filesystem>
#include <fstream>

#include "MciTestSupport.h"
#include "mci/DeviceChoice.h"
#include "mci/MciProfile.h"
#include "platform/profile/ProfileFile.h"

using namespace mcitest;
namespace fs = std::filesystem;

namespace {

// Writes profile entries into the test's config folder and copies sample media under new names, so
// an extension can change while the content stays the same.
class DeviceChoice : public MciTest {
  protected:
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // after a failed write.
    void write(const char* file, const char* section, const char* key, const char* value) {
        ASSERT_TRUE(profile::writeProfileString(mciProfilePath(file), section, key, value));
    }
    std::string copyAs(const std::string& from, const std::string& name) {
        const std::string to = configDir_ + "/" + name;
        // overwrite_existing lets a test copy to the same name more than once.
        fs::copy_file(media(from), to, fs::copy_options::overwrite_existing);
        return to;
    }
};

}  // namespace

TEST_F(DeviceChoice, ProfilesLiveInTheConfigFolder) {
    EXPECT_EQ(mciProfileDirectory(), configDir_ + "/vuro");
    EXPECT_EQ(mciProfilePath("win.ini"), configDir_ + "/vuro/win.ini");
}

// Both look-ups ignore case, as MP3 and WaveAudio show. An unknown or empty extension and an
// unknown type give no value.
TEST_F(DeviceChoice, BuiltInEntries) {
    EXPECT_EQ(mci::defaultExtensions().size(), 33u + 12u);
    EXPECT_EQ(mci::defaultDrivers().size(), 8u);
    EXPECT_EQ(mci::deviceTypeForExtension("MP3"), "MPEGVideo");
    EXPECT_EQ(mci::deviceTypeForExtension("wav"), "waveaudio");
    EXPECT_EQ(mci::deviceTypeForExtension("wma"), "MPEGVideo2");
    EXPECT_EQ(mci::deviceTypeForExtension("flac"), "MPEGVideo");
    EXPECT_EQ(mci::deviceTypeForExtension("xyz"), std::nullopt);
    EXPECT_EQ(mci::deviceTypeForExtension(""), std::nullopt);
    EXPECT_EQ(mci::driverFileForType("mpegvideo"), "mciqtz.drv");
    EXPECT_EQ(mci::driverFileForType("WaveAudio"), "mciwave.drv");
    EXPECT_EQ(mci::driverFileForType("Sequencer"), "mciseq.drv");
    EXPECT_EQ(mci::driverFileForType("nosuchtype"), std::nullopt);
}

// Follows each built-in extension to its type and that type to a driver file, so no built-in
// extension leads to a type without a driver; the ASSERT stops at the first extension with no
// type.
TEST_F(DeviceChoice, EveryBuiltInExtensionNamesAConfiguredType) {
    for (const mci::ProfileDefault& entry : mci::defaultExtensions()) {
        const auto type = mci::deviceTypeForExtension(entry.key);
        ASSERT_TRUE(type) << entry.key;
        EXPECT_TRUE(mci::driverFileForType(*type)) << entry.key;
    }
}

// An extension that is mapped nowhere, and a name with no extension, both give
// MCIERR_EXTENSION_NOT_FOUND, even though the content is a playable WAV.
TEST_F(DeviceChoice, AnUnknownExtensionIsRefused) {
    MCIDEVICEID id = 0;
    EXPECT_EQ(openElement(copyAs("tone2s.wav", "tone.xyz"), id), MCIERR_EXTENSION_NOT_FOUND);
    EXPECT_EQ(openElement(copyAs("tone2s.wav", "noextension"), id), MCIERR_EXTENSION_NOT_FOUND);
}

// The same file opens as waveform audio by default and as digital video once win.ini maps WAV to
// MPEGVideo. The written entry counts from the next open on.
TEST_F(DeviceChoice, AUserMappingOverridesTheDefault) {
    MCIDEVICEID id = 0;
    const std::string wav = media("tone2s.wav");
    ASSERT_EQ(openElement(wav, id), 0u);
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE), MCI_DEVTYPE_WAVEFORM_AUDIO);
    write("win.ini", "MCI Extensions", "WAV", "MPEGVideo");
    ASSERT_EQ(openElement(wav, id), 0u);
    EXPECT_EQ(capability(id, MCI_GETDEVCAPS_DEVICE_TYPE), MCI_DEVTYPE_DIGITAL_VIDEO);
}

TEST_F(DeviceChoice, AUserMappingAddsAnExtension) {
    // The section name is written in other case than in the test above and still applies; the
    // mapping lets an extension the built-in entries lack open with the waveaudio driver.
    write("win.ini", "mci extensions", "xyz", "waveaudio");
    MCIDEVICEID id = 0;
    EXPECT_EQ(openElement(copyAs("tone2s.wav", "tone.XYZ"), id), 0u);
}

// A mapping to a type with no driver entry gives MCIERR_INVALID_DEVICE_NAME. An empty value does
// not fall back to the built-in mp3 entry: it gives MCIERR_EXTENSION_NOT_FOUND.
TEST_F(DeviceChoice, ATypeWithoutADriverIsRefused) {
    write("win.ini", "mci extensions", "mp3", "NoSuchType");
    MCIDEVICEID id = 0;
    EXPECT_EQ(openElement(media("tone2s.mp3"), id), MCIERR_INVALID_DEVICE_NAME);
    write("win.ini", "mci extensions", "mp3", "");
    EXPECT_EQ(openElement(media("tone2s.mp3"), id), MCIERR_EXTENSION_NOT_FOUND);
}

// A driver file this platform cannot load is refused with MCIERR_CANNOT_LOAD_DRIVER, whether it
// comes from the built-in entries or from system.ini.
TEST_F(DeviceChoice, ADriverThisPlatformDoesNotHaveIsRefused) {
    MCIDEVICEID id = 0;
    write("win.ini", "mci extensions", "mp3", "videodisc");  // mcipionr.drv by default
    EXPECT_EQ(openElement(media("tone2s.mp3"), id), MCIERR_CANNOT_LOAD_DRIVER);
    write("system.ini", "mci", "MPEGVideo", "mcifoo.drv");
    EXPECT_EQ(openElement(media("clip2s.mpg"), id), MCIERR_CANNOT_LOAD_DRIVER);
    // Written with a lower-case key, this entry takes the place of the one above, and a driver
    // file named in capitals opens the clip.
    write("system.ini", "mci", "mpegvideo", "MCIAVI.DRV");
    EXPECT_EQ(openElement(media("clip2s.mpg"), id), 0u);
}

// MCI_OPEN_TYPE bypasses the extension: the MP3 file opens as waveform audio under WaveAudio, and
// vcr is refused with MCIERR_CANNOT_LOAD_DRIVER.
TEST_F(DeviceChoice, OpenByTypeUsesThatTypesDriver) {
    MCI_OPEN_PARMS p;
    p.lpstrDeviceType = "WaveAudio";
    const std::string mp3 = media("tone2s.mp3");
    p.lpstrElementName = mp3.c_str();
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                             reinterpret_cast<DWORD_PTR>(&p)),
              0u);
    EXPECT_EQ(capability(p.wDeviceID, MCI_GETDEVCAPS_DEVICE_TYPE), MCI_DEVTYPE_WAVEFORM_AUDIO);
    p.lpstrDeviceType = "vcr";
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                             reinterpret_cast<DWORD_PTR>(&p)),
              MCIERR_CANNOT_LOAD_DRIVER);
}
