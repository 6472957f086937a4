// The seam between the media layer and the MCI library: the calls the component and the media
// system make into the library. Only the media layer and its tests see it; above the media layer
// nothing sees an MCI type.
#pragma once

#include <functional>
#include <string>

#include "mci/mci.h"

// The calls the component makes into the MCI layer; tests hand it a recording layer.
class MciLayer {
  public:
    virtual ~MciLayer() = default;
    virtual MCIERROR sendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flags,
                                 DWORD_PTR params) = 0;
    virtual bool errorString(MCIERROR error, char* buffer, unsigned size) = 0;
    virtual DWORD_PTR registerTarget(MciNotifyTarget* target) = 0;
    virtual void unregisterTarget(DWORD_PTR callback) = 0;
    // A command string for whichever devices it names; the result is the library's error code.
    virtual MCIERROR sendString(const std::string& command) = 0;
    // A UNC path's host is reached through `address`, the address the path came from, when its
    // name cannot be looked up. Anything that is not a UNC path is ignored.
    virtual void setUncPathSource(const std::string& uncPath, const std::string& address) = 0;
    // The element `device` plays on into, without a pause, when its media end (empty: none).
    // A layer that cannot play on refuses.
    virtual MCIERROR cue(MCIDEVICEID device, const std::string& elementName) {
        (void)device;
        (void)elementName;
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
    // Whether the device's media are done and its sound has moved on to its cue.
    virtual bool cueTaken(MCIDEVICEID device) {
        (void)device;
        return false;
    }
    // MCI_OPEN without holding up the caller: `done` gets its result and the new device, later
    // on this thread (a non-zero ticket is returned) or before this returns (0). The names in
    // `params` are read before this returns. A layer that cannot wait elsewhere opens at once.
    using OpenDone = std::function<void(MCIERROR error, MCIDEVICEID device)>;
    virtual DWORD beginOpen(DWORD flags, MCI_OPEN_PARMS& params, OpenDone done) {
        const MCIERROR error =
            sendCommand(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&params));
        done(error, error ? 0 : params.wDeviceID);
        return 0;
    }
    // The open of that ticket reports nothing, and a device it opens is closed.
    virtual void cancelOpen(DWORD ticket) { (void)ticket; }
};

// The real library.
class SystemMciLayer : public MciLayer {
  public:
    MCIERROR sendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flags,
                         DWORD_PTR params) override;
    bool errorString(MCIERROR error, char* buffer, unsigned size) override;
    DWORD_PTR registerTarget(MciNotifyTarget* target) override;
    void unregisterTarget(DWORD_PTR callback) override;
    MCIERROR sendString(const std::string& command) override;
    void setUncPathSource(const std::string& uncPath, const std::string& address) override;
    MCIERROR cue(MCIDEVICEID device, const std::string& elementName) override;
    bool cueTaken(MCIDEVICEID device) override;
    DWORD beginOpen(DWORD flags, MCI_OPEN_PARMS& params, OpenDone done) override;
    void cancelOpen(DWORD ticket) override;
};
