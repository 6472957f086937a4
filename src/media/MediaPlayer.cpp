/*
 * Drives one MCI device through the MciLayer reached from a MediaSystem: commands fill a parameter
 * block, pass its address with flags, and lastError_ holds the result of the latest recorded
 * command. Open and BeginOpen share prepareOpen for the flags and completeOpen for the answer,
 * which throws on refusal and otherwise marks the device open and runs the follow-up queries. A
 * pending background open is tracked by openTicket_ and openSerial_, and Close, a new open and the
 * destructor give it up first, so a late answer is ignored. Device notifications arrive through
 * the registered NotifyTarget and end in notified, which records the result and calls OnNotify.
 */
#include "media/MediaPlayer.h"

#include <array>

#include "media/MciLayer.h"
#include "media/MediaSystem.h"

// SetTimeFormat passes a TMPTimeFormats value straight into dwTimeFormat, so each value must equal
// its MCI format code; this check fails the build if any differ.
static_assert(tfMilliseconds == MCI_FORMAT_MILLISECONDS && tfHMS == MCI_FORMAT_HMS &&
              tfMSF == MCI_FORMAT_MSF && tfFrames == MCI_FORMAT_FRAMES &&
              tfSMPTE24 == MCI_FORMAT_SMPTE_24 && tfSMPTE25 == MCI_FORMAT_SMPTE_25 &&
              tfSMPTE30 == MCI_FORMAT_SMPTE_30 && tfSMPTE30Drop == MCI_FORMAT_SMPTE_30DROP &&
              tfBytes == MCI_FORMAT_BYTES && tfSamples == MCI_FORMAT_SAMPLES &&
              tfTMSF == MCI_FORMAT_TMSF);

// Adapter registered with the layer in the constructor; it turns each notification into a call to
// the owning player's notified.
class TMediaPlayer::NotifyTarget : public MciNotifyTarget {
  public:
    explicit NotifyTarget(TMediaPlayer& player) : player_(player) {}
    // The device id is not compared: a report a device posted just before it was closed still
    // belongs to this component, and the sequencer relies on seeing it.
    void mciNotify(DWORD code, MCIDEVICEID /*deviceId*/) override { player_.notified(code); }

  private:
    TMediaPlayer& player_;
};

namespace {

// MCI type names, indexed by TMPDeviceTypes. dtAutoSelect has none: the library then picks the
// device from the element's extension.
constexpr std::array<const char*, 13> kDeviceTypeNames = {
    "",        "AVIVideo", "CDAudio",   "DAT", "DigitalVideo", "MMMovie",   "Other",
    "Overlay", "Scanner",  "Sequencer", "VCR", "Videodisc",    "WaveAudio",
};

// Message of the EMCIDeviceError that requireOpen throws when no device is open.
constexpr const char* kNoDevice = "No MCI device open";
// Used when the library has no text for an error code, or gives an empty one.
constexpr const char* kUnknownError = "Unknown error code";
// Size of the buffer given to errorString in completeOpen; the text is cut at its first NUL
// afterwards.
constexpr unsigned kErrorTextSize = 4096;

// What a status read returns when its command is refused: the sequencer shows positions as
// times, so a plain zero is the least surprising value.
constexpr DWORD kFailedStatus = 0;

// Passes a parameter block as the DWORD_PTR the command interface takes; the block must outlive
// the sendCommand call that reads or fills it.
template <typename Block>
DWORD_PTR asParam(Block& block) {
    return reinterpret_cast<DWORD_PTR>(&block);
}

// Builds the open block that Open and BeginOpen share. An out-of-range type falls back to index 0,
// the empty name of dtAutoSelect. The element name points into fileName, so the block is valid
// only while that string stays unchanged.
MCI_OPEN_PARMS openBlock(const std::string& fileName, TMPDeviceTypes type, DWORD_PTR callback) {
    MCI_OPEN_PARMS parms;
    parms.lpstrDeviceType = kDeviceTypeNames[type < kDeviceTypeNames.size() ? type : 0];
    parms.lpstrElementName = fileName.c_str();
    parms.dwCallback = callback;
    return parms;
}

}  // namespace

// Registers the notify target once; the returned callback value goes into dwCallback of every
// block this player sends and is released in the destructor.
TMediaPlayer::TMediaPlayer(MediaSystem& media)
    : mci_(media.layer()), notifyTarget_(std::make_unique<NotifyTarget>(*this)) {
    callback_ = mci_.registerTarget(notifyTarget_.get());
}

// Gives up a pending open first so its answer cannot reach a destroyed player, then closes the
// device, and unregisters the target last.
TMediaPlayer::~TMediaPlayer() {
    giveUpOpen();
    if (deviceId_ != 0) {
        // Never notifies: nobody would be left to receive it.
        MCI_GENERIC_PARMS parms;
        parms.dwCallback = callback_;
        mci_.sendCommand(deviceId_, MCI_CLOSE, MCI_WAIT, asParam(parms));
    }
    mci_.unregisterTarget(callback_);
}

// Flags for commands that wait until they finish: MCI_WAIT, plus MCI_NOTIFY only if
// SetNotify(true) was called since the last command. The arming is consumed here, so it applies to
// the next command only.
uint32_t TMediaPlayer::waitFlags() {
    DWORD flags = MCI_WAIT;
    if (notifyArmed_ && notifyRequest_) flags |= MCI_NOTIFY;
    notifyArmed_ = false;
    return flags;
}

// Flags for commands that return at once: MCI_NOTIFY unless SetNotify(false) is armed, then 0.
// Unlike waitFlags it leaves the arming in place, so callers clear notifyArmed_ themselves once
// the command is sent.
uint32_t TMediaPlayer::notifyFlags() { return notifyArmed_ && !notifyRequest_ ? 0 : MCI_NOTIFY; }

// Arms a one-shot choice for the next command: true adds MCI_NOTIFY to a waiting command, false
// removes it from Play or a resume.
void TMediaPlayer::SetNotify(bool value) {
    notifyRequest_ = value;
    notifyArmed_ = true;
}

void TMediaPlayer::requireOpen() const {
    if (!isOpen_) throw EMCIDeviceError(kNoDevice);
}

// Closes any open device, then builds the open flags. For example, DeviceType dtWaveAudio,
// Shareable false and nothing armed give MCI_WAIT | MCI_OPEN_TYPE, while dtAutoSelect uses
// MCI_OPEN_ELEMENT. Calling waitFlags consumes an armed notify request.
uint32_t TMediaPlayer::prepareOpen() {
    if (isOpen_) Close();

    DWORD flags = waitFlags();
    flags |= DeviceType != dtAutoSelect ? MCI_OPEN_TYPE : MCI_OPEN_ELEMENT;
    if (Shareable) flags |= MCI_OPEN_SHAREABLE;

    openedPlaying_ = false;
    return flags;
}

// Opens synchronously on device 0, since no device exists yet; completeOpen throws on refusal and
// leaves the player closed.
void TMediaPlayer::Open() {
    giveUpOpen();
    const DWORD flags = prepareOpen();
    MCI_OPEN_PARMS parms = openBlock(FileName, DeviceType, callback_);
    const MCIERROR error = mci_.sendCommand(0, MCI_OPEN, flags, asParam(parms));
    completeOpen(error, parms.wDeviceID);
}

// Each call takes a new serial, and the callback drops any answer whose serial is no longer
// current. Failures from completeOpen are caught and handed to done instead of being thrown
// through the layer.
void TMediaPlayer::BeginOpen(std::function<void(std::exception_ptr failure)> done) {
    giveUpOpen();
    const DWORD flags = prepareOpen();
    MCI_OPEN_PARMS parms = openBlock(FileName, DeviceType, callback_);
    const uint64_t serial = ++openSerial_;
    const DWORD ticket =
        mci_.beginOpen(flags, parms, [this, serial, done](MCIERROR error, MCIDEVICEID device) {
            // A serial moved on by giveUpOpen or by a later open means this answer belongs to an
            // abandoned attempt.
            if (serial != openSerial_) return;
            // Recording the answer lets the code after beginOpen see that it arrived before the
            // call returned.
            answeredSerial_ = serial;
            openTicket_ = 0;
            std::exception_ptr failure;
            try {
                completeOpen(error, device);
            } catch (...) {
                failure = std::current_exception();
            }
            done(failure);
        });
    // If done already ran inside beginOpen, the returned ticket (0 for a layer that answers at
    // once) is not kept, so Opening() stays false.
    if (answeredSerial_ != serial) openTicket_ = ticket;  // not answered at once
}

// Does nothing without a pending ticket. Otherwise the layer cancels it, and bumping openSerial_
// makes the callback ignore any answer already on its way.
void TMediaPlayer::giveUpOpen() {
    if (openTicket_ == 0) return;
    mci_.cancelOpen(openTicket_);
    openTicket_ = 0;
    ++openSerial_;
}

// Shared end of both opens. On error the library text is thrown and the player stays closed. On
// success the device is marked open, then length, capabilities and picture rectangles are queried,
// CD audio and videodisc switch to tracks/minutes/seconds/frames, and openedPlaying_ records
// whether the device already plays.
void TMediaPlayer::completeOpen(uint32_t error, uint16_t device) {
    lastError_ = error;
    if (lastError_ != 0) {
        std::string text(kErrorTextSize, '\0');
        const bool known = mci_.errorString(lastError_, text.data(), kErrorTextSize);
        // The buffer starts all NUL, so this trims it to the text the library wrote.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        throw EMCIDeviceError(known && !text.empty() ? text : kUnknownError);
    }

    isOpen_ = true;
    deviceId_ = device;
    Length();  // the step size a tenth of it gives: this player never steps
    gatherDeviceCaps();
    querySourceAndDestination();
    if (DeviceType == dtCDAudio || DeviceType == dtVideodisc) SetTimeFormat(tfTMSF);
    openedPlaying_ = Mode() == mpPlaying;
}

// Only an open device whose type the library chose from the file takes a cue; the layer's answer
// is ignored.
void TMediaPlayer::Cue(const std::string& fileName) {
    if (deviceId_ == 0 || DeviceType != dtAutoSelect) return;
    // Refused or not, the file still opens when its turn comes; only the pause remains.
    mci_.cue(deviceId_, fileName);
}

// False without a device, without asking the layer.
bool TMediaPlayer::CueTaken() { return deviceId_ != 0 && mci_.cueTaken(deviceId_); }

// Each query sends MCI_GETDEVCAPS with MCI_WAIT and returns dwReturn; its error is neither checked
// nor recorded.
void TMediaPlayer::gatherDeviceCaps() {
    auto query = [this](DWORD item) {
        MCI_GETDEVCAPS_PARMS parms;
        parms.dwCallback = callback_;
        parms.dwItem = item;
        mci_.sendCommand(deviceId_, MCI_GETDEVCAPS, MCI_WAIT | MCI_GETDEVCAPS_ITEM, asParam(parms));
        return parms.dwReturn;
    };
    // Every capability is asked as the device opens; only video changes what this player does.
    for (DWORD item :
         {MCI_GETDEVCAPS_CAN_PLAY, MCI_GETDEVCAPS_CAN_RECORD, MCI_GETDEVCAPS_CAN_EJECT})
        query(item);
    // Only the low byte of the answer decides whether the device has video.
    hasVideo_ = (query(MCI_GETDEVCAPS_HAS_VIDEO) & 0xFF) != 0;
    query(MCI_GETDEVCAPS_DEVICE_TYPE);
}

// Only the error of the last query, the destination, remains in lastError_.
void TMediaPlayer::querySourceAndDestination() {
    // The picture is never attached to a window of ours: a device with video keeps its own
    // default window, and the sizes the queries give are not needed.
    for (DWORD which : {MCI_ANIM_WHERE_SOURCE, MCI_ANIM_WHERE_DESTINATION}) {
        MCI_ANIM_RECT_PARMS parms;
        parms.dwCallback = callback_;
        lastError_ = mci_.sendCommand(deviceId_, MCI_WHERE, which, asParam(parms));
    }
}

// MCI_CLOSE uses the wait flags, consuming an armed notify request. State is cleared only if the
// device accepts; after a refusal the player stays open with the same id.
void TMediaPlayer::Close() {
    giveUpOpen();
    if (deviceId_ == 0) return;
    MCI_GENERIC_PARMS parms;
    parms.dwCallback = callback_;
    lastError_ = mci_.sendCommand(deviceId_, MCI_CLOSE, waitFlags(), asParam(parms));
    if (lastError_ == 0) {
        isOpen_ = false;
        deviceId_ = 0;
    }
}

// With AutoRewind, a position equal to the length first seeks to the start, so play does not end
// at once. Play itself returns without waiting and notifies unless SetNotify(false) is armed; the
// arming is cleared after.
void TMediaPlayer::Play() {
    requireOpen();
    if (AutoRewind && Position() == Length()) {
        MCI_SEEK_PARMS seek;
        seek.dwCallback = callback_;
        mci_.sendCommand(deviceId_, MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START, asParam(seek));
    }
    MCI_PLAY_PARMS parms;
    parms.dwCallback = callback_;
    const DWORD flags = notifyFlags();
    notifyArmed_ = false;
    lastError_ = mci_.sendCommand(deviceId_, MCI_PLAY, flags, asParam(parms));
}

void TMediaPlayer::Stop() {
    requireOpen();
    MCI_GENERIC_PARMS parms;
    parms.dwCallback = callback_;
    lastError_ = mci_.sendCommand(deviceId_, MCI_STOP, waitFlags(), asParam(parms));
}

// Toggles by mode: a playing device pauses with the wait flags, a paused one resumes without
// waiting, and any other mode sends nothing. Mode is asked up to twice, and each ask overwrites
// lastError_.
void TMediaPlayer::Pause() {
    requireOpen();
    MCI_GENERIC_PARMS parms;
    parms.dwCallback = callback_;
    if (Mode() == mpPlaying) {
        lastError_ = mci_.sendCommand(deviceId_, MCI_PAUSE, waitFlags(), asParam(parms));
        return;
    }
    if (Mode() != mpPaused) return;
    lastError_ = mci_.sendCommand(deviceId_, MCI_RESUME, notifyFlags(), asParam(parms));
    if (lastError_ != 0) {
        // Some devices cannot resume; playing on from the paused position is the next best.
        Play();
    } else {
        // Cleared only on success, because on failure Play reads the same armed choice for its own
        // flags.
        notifyArmed_ = false;
    }
}

void TMediaPlayer::SetPosition(int32_t value) {
    requireOpen();
    MCI_SEEK_PARMS parms;
    parms.dwCallback = callback_;
    // The signed value goes through as the raw DWORD target, in the unit of the current time
    // format.
    parms.dwTo = static_cast<DWORD>(value);
    lastError_ = mci_.sendCommand(deviceId_, MCI_SEEK, waitFlags() | MCI_TO, asParam(parms));
}

// Queries one item with MCI_WAIT on deviceId_, which is 0 when nothing is open. A refused query
// returns kFailedStatus and leaves the error in lastError_.
uint32_t TMediaPlayer::status(uint32_t item) {
    MCI_STATUS_PARMS parms;
    parms.dwCallback = callback_;
    parms.dwItem = item;
    lastError_ =
        mci_.sendCommand(deviceId_, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, asParam(parms));
    return lastError_ == 0 ? static_cast<DWORD>(parms.dwReturn) : kFailedStatus;
}

int32_t TMediaPlayer::Position() { return static_cast<int32_t>(status(MCI_STATUS_POSITION)); }

// Unlike Position, this throws EMCIDeviceError when closed.
int32_t TMediaPlayer::Length() {
    requireOpen();
    return static_cast<int32_t>(status(MCI_STATUS_LENGTH));
}

// Maps the MCI mode onto TMPModes by its offset from MCI_MODE_NOT_READY: MCI_MODE_PLAY, two above
// it, gives 2, mpPlaying. A refused query yields 0, mpNotReady.
uint8_t TMediaPlayer::Mode() {
    const DWORD mode = status(MCI_STATUS_MODE);
    if (lastError_ != 0) return kFailedStatus;
    return static_cast<uint8_t>((mode - MCI_MODE_NOT_READY) % 256);
}

// Sends MCI_SET with MCI_NOTIFY and without MCI_WAIT, whatever SetNotify armed; the format code
// goes through unchanged, as the static_assert requires.
void TMediaPlayer::SetTimeFormat(TMPTimeFormats format) {
    MCI_SET_PARMS parms;
    parms.dwCallback = callback_;
    parms.dwTimeFormat = format;
    lastError_ =
        mci_.sendCommand(deviceId_, MCI_SET, MCI_NOTIFY | MCI_SET_TIME_FORMAT, asParam(parms));
}

// With AutoEnable a mode query runs first, its result discarded but lastError_ updated. Known
// codes set NotifyValue, others leave it, and OnNotify fires either way.
void TMediaPlayer::notified(uint32_t code) {
    if (AutoEnable) Mode();
    switch (code) {
        case MCI_NOTIFY_SUCCESSFUL:
            notifyValue_ = nvSuccessful;
            break;
        case MCI_NOTIFY_SUPERSEDED:
            notifyValue_ = nvSuperseded;
            break;
        case MCI_NOTIFY_ABORTED:
            notifyValue_ = nvAborted;
            break;
        case MCI_NOTIFY_FAILURE:
            notifyValue_ = nvFailure;
            break;
        default:
            break;
    }
    if (OnNotify) OnNotify(*this);
}
