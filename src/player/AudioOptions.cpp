// CD door, sample-rate marks and channel choice. The marks are set first and the command
// strings' results are ignored: a machine without a CD drive or without an open device just
// shows the moved marks.
#include "player/Logging.h"
#include "player/TVP2.h"

namespace {

void checkOnly(QAction* on, std::initializer_list<QAction*> group) {
    for (QAction* a : group) a->setChecked(a == on);
}

}  // namespace

void TVP2::N_opencdromClick() { sendDoorCommand("Set cdaudio door open"); }

void TVP2::N_closecdromClick() { sendDoorCommand("Set cdaudio door closed"); }

void TVP2::sendDoorCommand(const char* command) {
    if (const uint32_t error = services_.media.sendString(command)) {
        qCInfo(lcPlayer, "\"%s\" ignored: MCI error %u", command, static_cast<unsigned>(error));
    }
}

void TVP2::N_44100Click() { checkOnly(N_44100, {N_44100, N_22050}); }

void TVP2::N_22050Click() { checkOnly(N_22050, {N_44100, N_22050}); }

void TVP2::N_StereoClick() {
    checkOnly(N_Stereo, {N_Stereo, N_Left, N_Right});
    ask([](PlayerCore& core) { core.setChannel(AudioChannel::Stereo); });
}

void TVP2::N_LeftClick() {
    checkOnly(N_Left, {N_Stereo, N_Left, N_Right});
    ask([](PlayerCore& core) { core.setChannel(AudioChannel::Left); });
}

void TVP2::N_RightClick() {
    checkOnly(N_Right, {N_Stereo, N_Left, N_Right});
    ask([](PlayerCore& core) { core.setChannel(AudioChannel::Right); });
}
