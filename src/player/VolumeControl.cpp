// The volume bar follows and sets the system volume of the first output device. TM2 polls
// except while the bar is dragged, so that polling never pulls the bar away from the pointer.
#include <algorithm>

#include "platform/volume/WaveOutVolume.h"
#include "player/Rounding.h"
#include "player/TVP2.h"

int volumePositionForRow(int max, int y) {
    const int64_t down = roundHalfEven(max * (static_cast<double>(y) / kVolumeBarHeight));
    return static_cast<int>(std::clamp<int64_t>(max - down, 0, max));
}

void TVP2::ProgressBar1MouseDown(int, int Y) {
    ask([](PlayerCore& core) { core.setVolumeDragging(true); });
    ProgressBar1->SetPosition(volumePositionForRow(ProgressBar1->Max(), Y));
}

void TVP2::ProgressBar1MouseMove(int, int Y) {
    if (!core_.volumeDragging()) return;
    ProgressBar1->SetPosition(volumePositionForRow(ProgressBar1->Max(), Y));
}

void TVP2::ProgressBar1MouseUp(int, int) {
    ask([](PlayerCore& core) { core.setVolumeDragging(false); });
    const uint32_t p = static_cast<uint32_t>(ProgressBar1->Position());
    services_.volume.waveOutSetVolume((p << 8) | (p << 24));
}

// The desktop's remote control hears of the volume only when the bar moved: a poll that shows
// nothing new tells it nothing (and would cost a position read of the device).
void TVP2::TM2Timer() {
    const int before = ProgressBar1->Position();
    ProgressBar1->SetPosition((services_.volume.waveOutGetVolume() >> 8) & 0xFF);
    if (ProgressBar1->Position() != before && onStateShown) onStateShown();
}
