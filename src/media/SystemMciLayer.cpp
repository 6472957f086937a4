// The component's path into the in-process MCI library.
#include "media/MediaPlayer.h"

MCIERROR SystemMciLayer::sendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flags,
                                     DWORD_PTR params) {
    return mciSendCommand(device, message, flags, params);
}

bool SystemMciLayer::errorString(MCIERROR error, char* buffer, unsigned size) {
    return mciGetErrorString(error, buffer, size);
}

DWORD_PTR SystemMciLayer::registerTarget(MciNotifyTarget* target) {
    return mciRegisterTarget(target);
}

void SystemMciLayer::unregisterTarget(DWORD_PTR callback) { mciUnregisterTarget(callback); }
