// CD door, sample-rate marks and channel choice. The marks are set first and the command
// strings' results are ignored: a machine without a CD drive or without an open device just
// shows the moved marks.
#include "mci/mci.h"
#include "player/TVP2.h"

namespace {
void sendCommandString(const char* command) { mciSendString(command, nullptr, 0, 0); }
}  // namespace

void TVP2::N_opencdromClick() { sendCommandString("Set cdaudio door open"); }

void TVP2::N_closecdromClick() { sendCommandString("Set cdaudio door closed"); }

void TVP2::N_44100Click() {
    N_44100->setChecked(true);
    N_22050->setChecked(false);
}

void TVP2::N_22050Click() {
    N_44100->setChecked(false);
    N_22050->setChecked(true);
}

void TVP2::N_StereoClick() {
    N_Stereo->setChecked(true);
    N_Left->setChecked(false);
    N_Right->setChecked(false);
    sendCommandString("set all audio all on");
}

void TVP2::N_LeftClick() {
    N_Stereo->setChecked(false);
    N_Left->setChecked(true);
    N_Right->setChecked(false);
    sendCommandString("set all audio all off");
    sendCommandString("set all audio left on");
}

void TVP2::N_RightClick() {
    N_Stereo->setChecked(false);
    N_Left->setChecked(false);
    N_Right->setChecked(true);
    sendCommandString("set all audio all off");
    sendCommandString("set all audio right on");
}
