// "格式支持设置": writes the extension and driver mappings into the MCI library's profile files,
// then lists the registered extensions. A write that fails is skipped; the box shows anyway.
#include "player/FormatRegistration.h"

#include "mci/MciProfile.h"
#include "platform/profile/ProfileFile.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {

constexpr const char* kWin = "win.ini";
constexpr const char* kSystem = "system.ini";
constexpr const char* kExtensions = "mci extensions";
constexpr const char* kDrivers = "mci";

constexpr MciConfigEntry kMciConfig[] = {
    {kWin, kExtensions, "mid", "Sequencer"},
    {kWin, kExtensions, "midi", "Sequencer"},
    {kWin, kExtensions, "rmi", "Sequencer"},
    {kWin, kExtensions, "wav", "waveaudio"},
    {kWin, kExtensions, "avi", "AVIVideo"},
    {kWin, kExtensions, "cda", "CDAudio"},
    {kWin, kExtensions, "aif", "MPEGVideo"},
    {kWin, kExtensions, "aifc", "MPEGVideo"},
    {kWin, kExtensions, "aiff", "MPEGVideo"},
    {kWin, kExtensions, "au", "MPEGVideo"},
    {kWin, kExtensions, "snd", "MPEGVideo"},
    {kWin, kExtensions, "m3u", "MPEGVideo"},
    {kWin, kExtensions, "mp3", "MPEGVideo"},
    {kWin, kExtensions, "mp2", "MPEGVideo"},
    {kWin, kExtensions, "mpa", "MPEGVideo"},
    {kWin, kExtensions, "mpe", "MPEGVideo"},
    {kWin, kExtensions, "mpeg", "MPEGVideo"},
    {kWin, kExtensions, "mpg", "MPEGVideo"},
    {kWin, kExtensions, "mpv2", "MPEGVideo"},
    {kWin, kExtensions, "mp2v", "MPEGVideo"},
    {kWin, kExtensions, "m1v", "MPEGVideo"},
    {kWin, kExtensions, "asf", "MPEGVideo2"},
    {kWin, kExtensions, "asx", "MPEGVideo2"},
    {kWin, kExtensions, "ivf", "MPEGVideo2"},
    {kWin, kExtensions, "wax", "MPEGVideo2"},
    {kWin, kExtensions, "wvx", "MPEGVideo2"},
    {kWin, kExtensions, "wm", "MPEGVideo2"},
    {kWin, kExtensions, "wmx", "MPEGVideo2"},
    {kWin, kExtensions, "wma", "MPEGVideo2"},
    {kWin, kExtensions, "wmp", "MPEGVideo2"},
    {kWin, kExtensions, "wmv", "MPEGVideo2"},
    {kWin, kExtensions, "dat", "MPEGVideo"},
    {kWin, kExtensions, "cjt", "MPEGVideo"},
    {kSystem, kDrivers, "cdaudio", "mcicda.drv"},
    {kSystem, kDrivers, "sequencer", "mciseq.drv"},
    {kSystem, kDrivers, "waveaudio", "mciwave.drv"},
    {kSystem, kDrivers, "avivideo", "mciavi.drv"},
    {kSystem, kDrivers, "videodisc", "mcipionr.drv"},
    {kSystem, kDrivers, "vcr", "mcivisca.drv"},
    {kSystem, kDrivers, "MPEGVideo", "mciqtz.drv"},
    {kSystem, kDrivers, "MPEGVideo2", "mciqtz.drv"},
};

}  // namespace

std::span<const MciConfigEntry> mciConfigEntries() { return kMciConfig; }

void TVP2::WriteMciConfig() {
    for (const MciConfigEntry& e : kMciConfig) {
        profile::writeProfileString(mciProfilePath(e.file), e.section, e.key, e.value);
    }
}

void TVP2::N_setClick() {
    WriteMciConfig();
    dialogs().informationBox(this, "格式支持",
                             QString(kVersionLine) + "\r" +
                                 "mid,midi,rmi,wav,avi,cda,aif,aifc,aiff,au,snd\r"
                                 "m3u,mp3,mp2,mpa,mpe,mpeg,mpg,mpv2,mp2v,m1v,cjt\r"
                                 "asf,asx,ivf,wax,wvx,wm,wmx,wma,wmp,wmv,dat");
}
