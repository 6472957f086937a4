// The component's path into the in-process MCI library.
#include "mci/ElementReader.h"
#include "media/MciLayer.h"
#include "media/MediaSystem.h"

// Creates the layer, hands its reference to the system, then moves ownership into owned_; the heap
// object does not move, so layer_ stays valid for the system's lifetime.
std::unique_ptr<MediaSystem> MediaSystem::openSystem() {
    auto library = std::make_unique<SystemMciLayer>();
    auto system = std::make_unique<MediaSystem>(*library);
    system->owned_ = std::move(library);
    return system;
}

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

// No return buffer is given, so only the error code comes back.
MCIERROR SystemMciLayer::sendString(const std::string& command) {
    return mciSendString(command.c_str(), nullptr, 0, 0);
}

void SystemMciLayer::setUncPathSource(const std::string& uncPath, const std::string& address) {
    setUncElementSource(uncPath, address);
}

MCIERROR SystemMciLayer::cue(MCIDEVICEID device, const std::string& elementName) {
    return mciCue(device, elementName.c_str());
}

bool SystemMciLayer::cueTaken(MCIDEVICEID device) { return mciCueTaken(device); }

DWORD SystemMciLayer::beginOpen(DWORD flags, MCI_OPEN_PARMS& params, OpenDone done) {
    return mciOpenInBackground(flags, &params, std::move(done));
}

void SystemMciLayer::cancelOpen(DWORD ticket) { mciCancelOpen(ticket); }

// These two free functions call the library directly, without any layer object.
void closeAllMediaDevices() { mciCloseAll(); }

void openMediaAhead(const std::string& fileName) { mciOpenAhead(fileName.c_str()); }
