// TMediaPlayer: drives one MCI device for one media file at a time, on the GUI thread.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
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

// Closes every device still open, at the end of the program (never from static destructors).
void closeAllMediaDevices();
// Starts opening `fileName` while the program does other work; the component's next open of
// that file (by extension) takes it over.
void openMediaAhead(const std::string& fileName);

// Raised when a device cannot be opened, and when an operation needs an open device and none is.
class EMCIDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum TMPDeviceTypes : uint8_t {
    dtAutoSelect,
    dtAVIVideo,
    dtCDAudio,
    dtDAT,
    dtDigitalVideo,
    dtMMMovie,
    dtOther,
    dtOverlay,
    dtScanner,
    dtSequencer,
    dtVCR,
    dtVideodisc,
    dtWaveAudio
};

// Mode codes.
enum TMPModes : uint8_t {
    mpNotReady,
    mpStopped,
    mpPlaying,
    mpRecording,
    mpSeeking,
    mpPaused,
    mpOpen
};

// NotifyValue codes.
enum TMPNotifyValues : uint8_t { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

class TMediaPlayer : private MciNotifyTarget {
  public:
    explicit TMediaPlayer(MciLayer& mci);
    ~TMediaPlayer() override;  // closes an open device with MCI_WAIT alone
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    // Published properties. FileName is a byte string, passed to the device unchanged.
    std::string FileName;
    TMPDeviceTypes DeviceType = dtAutoSelect;
    bool Shareable = false;
    bool AutoRewind = true;
    bool AutoEnable = true;
    std::function<void(TMediaPlayer& sender)> OnNotify;

    void Open();  // throws EMCIDeviceError with the library's text when refused
    // Open without waiting for the device: the same commands as Open, and `done` is called once
    // on this thread when the device is open (null) or refused (what Open would have thrown):
    // later from the event loop, or before this returns when the layer answered at once. No
    // other command may be sent meanwhile; a Close, a new open or the destruction gives it up.
    void BeginOpen(std::function<void(std::exception_ptr failure)> done);
    bool Opening() const { return openTicket_ != 0; }
    void CancelOpen() { giveUpOpen(); }  // its `done` is never called
    void Close();                        // sends nothing without a device
    void Play();
    void Stop();
    void Pause();  // pauses while playing, resumes while paused

    int32_t Position();               // needs no open device: a query to device 0 then
    void SetPosition(int32_t value);  // seek; the device stops there
    int32_t Length();
    uint8_t Mode();
    void SetTimeFormat(uint8_t format);
    void SetNotify(bool value);
    uint8_t NotifyValue() const { return notifyValue_; }

    // Playing on without a pause. Cue names the file that follows the open one when its media
    // end (empty: none); nothing is sent without an open device or with a chosen device type,
    // and a cue the layer refuses only means a pause between the two. CueTaken: the open
    // device's media are done and the cued file already sounds; the next Open of that file
    // takes it over, playing (OpenedPlaying).
    void Cue(const std::string& fileName);
    bool CueTaken();
    bool OpenedPlaying() const { return openedPlaying_; }

    // State, exposed for tests and diagnostics.
    MCIDEVICEID DeviceID() const { return deviceId_; }
    bool IsOpen() const { return isOpen_; }
    MCIERROR Error() const { return lastError_; }
    bool HasVideo() const { return hasVideo_; }

    // Delivers MM_MCINOTIFY; the MCI layer calls it through the registered target.
    void mciNotify(DWORD code, MCIDEVICEID deviceId) override;

  private:
    DWORD waitFlags();    // group W
    DWORD notifyFlags();  // group N (does not clear the request)
    void requireOpen() const;
    DWORD status(DWORD item);  // MCI_STATUS to deviceId, result recorded
    DWORD openFlags(MCI_OPEN_PARMS& parms);
    void completeOpen(MCIERROR error, MCIDEVICEID device);  // throws when refused
    void giveUpOpen();
    void gatherDeviceCaps();
    void querySourceAndDestination();

    MciLayer& mci_;
    DWORD_PTR callback_ = 0;
    MCIDEVICEID deviceId_ = 0;
    bool isOpen_ = false;
    MCIERROR lastError_ = 0;
    bool notifyRequest_ = false;
    bool notifyArmed_ = false;
    uint8_t notifyValue_ = nvSuccessful;
    bool hasVideo_ = false;
    bool openedPlaying_ = false;
    DWORD openTicket_ = 0;
    uint64_t openSerial_ = 0;  // tells a late answer of a given-up open from the current one
    uint64_t answeredSerial_ = 0;
};
