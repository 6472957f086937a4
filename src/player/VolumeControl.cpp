// The volume bar shows the engine's volume and sets it: while it is dragged it follows the
// pointer and the engine stops following the system volume; its release sets the volume.
#include <algorithm>

#include "player/Rounding.h"
#include "player/TVP2.h"

int volumePositionForRow(int max, int y) {
    const int64_t down = roundHalfEven(max * (static_cast<double>(y) / kVolumeBarHeight));
    return static_cast<int>(std::clamp<int64_t>(max - down, 0, max));
}

void TVP2::ProgressBar1MouseDown(int, int Y) {
    engine_.beginVolumeDrag();
    ProgressBar1->SetPosition(volumePositionForRow(ProgressBar1->Max(), Y));
}

void TVP2::ProgressBar1MouseMove(int, int Y) {
    if (!engine_.volumeDragging()) return;
    ProgressBar1->SetPosition(volumePositionForRow(ProgressBar1->Max(), Y));
}

void TVP2::ProgressBar1MouseUp(int, int) { engine_.endVolumeDrag(ProgressBar1->Position()); }
