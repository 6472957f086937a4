// TMediaPlayer: drives one MCI device for one media file at a time, on the GUI thread.
// This header names no type of the MCI library: what the component says to it lives in its .cpp,
// so the player, which includes this, is built against the media layer alone.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class MciLayer;
class MediaSystem;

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

// Time formats: the codes the devices take, unchanged.
enum TMPTimeFormats : uint8_t {
    tfMilliseconds,
    tfHMS,
    tfMSF,
    tfFrames,
    tfSMPTE24,
    tfSMPTE25,
    tfSMPTE30,
    tfSMPTE30Drop,
    tfBytes,
    tfSamples,
    tfTMSF
};

class TMediaPlayer {
  public:
    explicit TMediaPlayer(MediaSystem& media);
    ~TMediaPlayer();  // closes an open device with MCI_WAIT alone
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
    void SetTimeFormat(TMPTimeFormats format);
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
    uint32_t DeviceID() const { return deviceId_; }
    bool IsOpen() const { return isOpen_; }
    uint32_t Error() const { return lastError_; }  // 0 or the library's error code
    bool HasVideo() const { return hasVideo_; }

  private:
    class NotifyTarget;  // what the library reports to; it hands each report to notified()

    void notified(uint32_t code);  // MM_MCINOTIFY
    uint32_t waitFlags();          // group W
    uint32_t notifyFlags();        // group N (does not clear the request)
    void requireOpen() const;
    uint32_t status(uint32_t item);                      // MCI_STATUS to deviceId, result recorded
    uint32_t prepareOpen();                              // closes an open device; the open's flags
    void completeOpen(uint32_t error, uint16_t device);  // throws when refused
    void giveUpOpen();
    void gatherDeviceCaps();
    void querySourceAndDestination();

    MciLayer& mci_;
    std::unique_ptr<NotifyTarget> notifyTarget_;
    uintptr_t callback_ = 0;
    uint16_t deviceId_ = 0;
    bool isOpen_ = false;
    uint32_t lastError_ = 0;
    bool notifyRequest_ = false;
    bool notifyArmed_ = false;
    uint8_t notifyValue_ = nvSuccessful;
    bool hasVideo_ = false;
    bool openedPlaying_ = false;
    uint32_t openTicket_ = 0;
    uint64_t openSerial_ = 0;  // tells a late answer of a given-up open from the current one
    uint64_t answeredSerial_ = 0;
};
