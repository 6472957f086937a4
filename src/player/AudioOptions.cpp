// The pop-up menu's CD door, sample-rate marks and channel choice: the marks show the engine's.
#include "player/TVP2.h"

namespace {

void checkOnly(QAction* on, std::initializer_list<QAction*> group) {
    for (QAction* a : group) a->setChecked(a == on);
}

}  // namespace

void TVP2::showSampleRate(SampleRateMark rate) {
    checkOnly(rate == SampleRateMark::Hz44100 ? N_44100 : N_22050, {N_44100, N_22050});
}

void TVP2::showChannel(AudioChannel channel) {
    QAction* on = channel == AudioChannel::Left    ? N_Left
                  : channel == AudioChannel::Right ? N_Right
                                                   : N_Stereo;
    checkOnly(on, {N_Stereo, N_Left, N_Right});
}
