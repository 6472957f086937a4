/*
 * A scripted MCI that records every message it is sent and opens only the element names listed in
 * lengths. It keeps position, length and mode for each opened device, and hands completion notices
 * to target through the Qt event queue rather than inside the call.
 */
#include "Fakes.h"

#include <cstring>

// The notice runs on a later turn of the event loop of poster_'s thread, and target is read only
// then, so a target cleared in between gets nothing.
void FakeMci::post(DWORD code, MCIDEVICEID id) {
    // Posted to an object of the fake's own: what is still queued when the fake goes goes with it.
    QMetaObject::invokeMethod(
        &poster_,
        [this, code, id] {
            if (target) target->mciNotify(code, id);
        },
        Qt::QueuedConnection);
}

bool FakeMci::errorString(MCIERROR error, char* buffer, unsigned size) {
    const std::string text = "fake error " + std::to_string(error);
    // strncpy leaves no terminator when the text fills the buffer, so the last byte is set to
    // zero; size must be at least 1.
    std::strncpy(buffer, text.c_str(), size);
    buffer[size - 1] = 0;
    return true;
}

MCIERROR FakeMci::sendCommand(MCIDEVICEID id, DWORD message, DWORD_PTR flags, DWORD_PTR params) {
    commands.push_back(message);
    // Every name is recorded in opened, even one that fails with MCIERR_FILE_NOT_FOUND because
    // lengths has no entry for it. Each success takes the next ID from nextId.
    if (message == MCI_OPEN) {
        auto* p = reinterpret_cast<MCI_OPEN_PARMS*>(params);
        const std::string name = p->lpstrElementName ? p->lpstrElementName : "";
        opened.push_back(name);
        auto it = lengths.find(name);
        if (it == lengths.end()) return MCIERR_FILE_NOT_FOUND;
        p->wDeviceID = nextId++;
        devices[p->wDeviceID] = Device{name, it->second, 0, MCI_MODE_STOP, 0};
        notifyDone(p->wDeviceID, flags);
        return 0;
    }
    auto found = devices.find(id);
    if (found == devices.end()) return MCIERR_INVALID_DEVICE_ID;
    Device& d = found->second;
    switch (message) {
        case MCI_CLOSE:
            finishPlay(id, d, MCI_NOTIFY_ABORTED);
            devices.erase(found);
            notifyDone(id, flags);
            return 0;
        case MCI_PLAY:
            finishPlay(id, d, MCI_NOTIFY_SUPERSEDED);
            d.mode = MCI_MODE_PLAY;
            // Play reports through playCallback, not notifyDone.
            if (flags & MCI_NOTIFY) d.playCallback = 1;
            if (d.position == d.length) advance(0);
            return 0;
        case MCI_STOP:
        case MCI_PAUSE:
            finishPlay(id, d, MCI_NOTIFY_ABORTED);
            d.mode = message == MCI_STOP ? MCI_MODE_STOP : MCI_MODE_PAUSE;
            notifyDone(id, flags);
            return 0;
        case MCI_RESUME:
            d.mode = MCI_MODE_PLAY;
            if (flags & MCI_NOTIFY) d.playCallback = 1;
            return 0;
        case MCI_SEEK: {
            finishPlay(id, d, MCI_NOTIFY_ABORTED);
            auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(params);
            // A target past the end is clamped, so seeking to 9000 on a device of length 5000
            // lands on 5000.
            d.position = (flags & MCI_SEEK_TO_START) ? 0 : std::min<int32_t>(p->dwTo, d.length);
            d.mode = MCI_MODE_STOP;
            notifyDone(id, flags);
            return 0;
        }
        case MCI_STATUS: {
            auto* p = reinterpret_cast<MCI_STATUS_PARMS*>(params);
            // Any other item leaves dwReturn as the caller set it.
            if (p->dwItem == MCI_STATUS_POSITION) p->dwReturn = d.position;
            if (p->dwItem == MCI_STATUS_LENGTH) p->dwReturn = d.length;
            if (p->dwItem == MCI_STATUS_MODE) p->dwReturn = d.mode;
            return 0;
        }
        default:
            return 0;
    }
}
