// The Media Control Interface: an in-process library with the published command codes, flags,
// parameter blocks and error numbers. It is the only code that knows the media engines
// (libmpv, fluidsynth); callers see devices, commands and notifications only.
//
// Threads: every entry point is called from the GUI thread (the thread that runs the Qt event
// loop). Commands with MCI_WAIT return when done; notifications are posted to the target's queue
// on that same thread and delivered in the order they were posted, never from inside a command.
#pragma once

#include <cstdint>
#include <functional>

using MCIDEVICEID = uint16_t;
using MCIERROR = uint32_t;
using DWORD = uint32_t;
using DWORD_PTR = uintptr_t;

// Commands.
constexpr DWORD MCI_OPEN = 0x0803;
constexpr DWORD MCI_CLOSE = 0x0804;
constexpr DWORD MCI_PLAY = 0x0806;
constexpr DWORD MCI_SEEK = 0x0807;
constexpr DWORD MCI_STOP = 0x0808;
constexpr DWORD MCI_PAUSE = 0x0809;
constexpr DWORD MCI_GETDEVCAPS = 0x080B;
constexpr DWORD MCI_SET = 0x080D;
constexpr DWORD MCI_STATUS = 0x0814;
constexpr DWORD MCI_WHERE = 0x0843;
constexpr DWORD MCI_RESUME = 0x0855;

constexpr DWORD MM_MCINOTIFY = 0x03B9;

// The device identifier that addresses every open device (MCI_CLOSE only).
constexpr MCIDEVICEID MCI_ALL_DEVICE_ID = 0xFFFF;

// Flags common to all commands.
constexpr DWORD MCI_NOTIFY = 0x1;
constexpr DWORD MCI_WAIT = 0x2;
constexpr DWORD MCI_FROM = 0x4;
constexpr DWORD MCI_TO = 0x8;
constexpr DWORD MCI_TRACK = 0x10;

// Command-specific flags.
constexpr DWORD MCI_OPEN_SHAREABLE = 0x100;
constexpr DWORD MCI_OPEN_ELEMENT = 0x200;
constexpr DWORD MCI_OPEN_ALIAS = 0x400;
constexpr DWORD MCI_OPEN_TYPE = 0x2000;
constexpr DWORD MCI_SEEK_TO_START = 0x100;
constexpr DWORD MCI_SEEK_TO_END = 0x200;
constexpr DWORD MCI_STATUS_ITEM = 0x100;
constexpr DWORD MCI_GETDEVCAPS_ITEM = 0x100;
constexpr DWORD MCI_SET_DOOR_OPEN = 0x100;
constexpr DWORD MCI_SET_DOOR_CLOSED = 0x200;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x400;
constexpr DWORD MCI_SET_AUDIO = 0x800;
constexpr DWORD MCI_SET_VIDEO = 0x1000;
constexpr DWORD MCI_SET_ON = 0x2000;
constexpr DWORD MCI_SET_OFF = 0x4000;
constexpr DWORD MCI_ANIM_WHERE_SOURCE = 0x20000;
constexpr DWORD MCI_ANIM_WHERE_DESTINATION = 0x40000;

// Channels for MCI_SET_AUDIO (dwAudio).
constexpr DWORD MCI_SET_AUDIO_ALL = 0;
constexpr DWORD MCI_SET_AUDIO_LEFT = 1;
constexpr DWORD MCI_SET_AUDIO_RIGHT = 2;

// Status items.
constexpr DWORD MCI_STATUS_LENGTH = 1;
constexpr DWORD MCI_STATUS_POSITION = 2;
constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr DWORD MCI_STATUS_MODE = 4;
constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 5;
constexpr DWORD MCI_STATUS_TIME_FORMAT = 6;
constexpr DWORD MCI_STATUS_READY = 7;
constexpr DWORD MCI_STATUS_CURRENT_TRACK = 8;

// Modes returned for MCI_STATUS_MODE.
constexpr DWORD MCI_MODE_NOT_READY = 524;
constexpr DWORD MCI_MODE_STOP = 525;
constexpr DWORD MCI_MODE_PLAY = 526;
constexpr DWORD MCI_MODE_RECORD = 527;
constexpr DWORD MCI_MODE_SEEK = 528;
constexpr DWORD MCI_MODE_PAUSE = 529;
constexpr DWORD MCI_MODE_OPEN = 530;

// Device capability items.
constexpr DWORD MCI_GETDEVCAPS_CAN_RECORD = 1;
constexpr DWORD MCI_GETDEVCAPS_HAS_AUDIO = 2;
constexpr DWORD MCI_GETDEVCAPS_HAS_VIDEO = 3;
constexpr DWORD MCI_GETDEVCAPS_DEVICE_TYPE = 4;
constexpr DWORD MCI_GETDEVCAPS_USES_FILES = 5;
constexpr DWORD MCI_GETDEVCAPS_COMPOUND_DEVICE = 6;
constexpr DWORD MCI_GETDEVCAPS_CAN_EJECT = 7;
constexpr DWORD MCI_GETDEVCAPS_CAN_PLAY = 8;
constexpr DWORD MCI_GETDEVCAPS_CAN_SAVE = 9;

// Device types returned for MCI_GETDEVCAPS_DEVICE_TYPE.
constexpr DWORD MCI_DEVTYPE_VCR = 513;
constexpr DWORD MCI_DEVTYPE_VIDEODISC = 514;
constexpr DWORD MCI_DEVTYPE_OVERLAY = 515;
constexpr DWORD MCI_DEVTYPE_CD_AUDIO = 516;
constexpr DWORD MCI_DEVTYPE_DAT = 517;
constexpr DWORD MCI_DEVTYPE_SCANNER = 518;
constexpr DWORD MCI_DEVTYPE_ANIMATION = 519;
constexpr DWORD MCI_DEVTYPE_DIGITAL_VIDEO = 520;
constexpr DWORD MCI_DEVTYPE_OTHER = 521;
constexpr DWORD MCI_DEVTYPE_WAVEFORM_AUDIO = 522;
constexpr DWORD MCI_DEVTYPE_SEQUENCER = 523;

// Time formats.
constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
constexpr DWORD MCI_FORMAT_HMS = 1;
constexpr DWORD MCI_FORMAT_MSF = 2;
constexpr DWORD MCI_FORMAT_FRAMES = 3;
constexpr DWORD MCI_FORMAT_SMPTE_24 = 4;
constexpr DWORD MCI_FORMAT_SMPTE_25 = 5;
constexpr DWORD MCI_FORMAT_SMPTE_30 = 6;
constexpr DWORD MCI_FORMAT_SMPTE_30DROP = 7;
constexpr DWORD MCI_FORMAT_BYTES = 8;
constexpr DWORD MCI_FORMAT_SAMPLES = 9;
constexpr DWORD MCI_FORMAT_TMSF = 10;

// Notification codes (wParam of MM_MCINOTIFY).
constexpr DWORD MCI_NOTIFY_SUCCESSFUL = 1;
constexpr DWORD MCI_NOTIFY_SUPERSEDED = 2;
constexpr DWORD MCI_NOTIFY_ABORTED = 4;
constexpr DWORD MCI_NOTIFY_FAILURE = 8;

// Error numbers: the published ones, MCIERR_BASE + n.
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr MCIERROR MCIERR_PARAM_OVERFLOW = MCIERR_BASE + 12;
constexpr MCIERROR MCIERR_MISSING_STRING_ARGUMENT = MCIERR_BASE + 13;
constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
constexpr MCIERROR MCIERR_PARSER_INTERNAL = MCIERR_BASE + 15;
constexpr MCIERROR MCIERR_DRIVER_INTERNAL = MCIERR_BASE + 16;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr MCIERROR MCIERR_INTERNAL = MCIERR_BASE + 21;
constexpr MCIERROR MCIERR_DRIVER = MCIERR_BASE + 22;
constexpr MCIERROR MCIERR_CANNOT_USE_ALL = MCIERR_BASE + 23;
constexpr MCIERROR MCIERR_MULTIPLE = MCIERR_BASE + 24;
constexpr MCIERROR MCIERR_EXTENSION_NOT_FOUND = MCIERR_BASE + 25;
constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
constexpr MCIERROR MCIERR_FILE_NOT_SAVED = MCIERR_BASE + 30;
constexpr MCIERROR MCIERR_DEVICE_TYPE_REQUIRED = MCIERR_BASE + 31;
constexpr MCIERROR MCIERR_DEVICE_LOCKED = MCIERR_BASE + 32;
constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
constexpr MCIERROR MCIERR_BAD_CONSTANT = MCIERR_BASE + 34;
constexpr MCIERROR MCIERR_MUST_USE_SHAREABLE = MCIERR_BASE + 35;
constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = MCIERR_BASE + 36;
constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = MCIERR_BASE + 37;
constexpr MCIERROR MCIERR_NO_CLOSING_QUOTE = MCIERR_BASE + 38;
constexpr MCIERROR MCIERR_DUPLICATE_FLAGS = MCIERR_BASE + 39;
constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = MCIERR_BASE + 41;
constexpr MCIERROR MCIERR_UNNAMED_RESOURCE = MCIERR_BASE + 42;
constexpr MCIERROR MCIERR_NEW_REQUIRES_ALIAS = MCIERR_BASE + 43;
constexpr MCIERROR MCIERR_NOTIFY_ON_AUTO_OPEN = MCIERR_BASE + 44;
constexpr MCIERROR MCIERR_NO_ELEMENT_ALLOWED = MCIERR_BASE + 45;
constexpr MCIERROR MCIERR_NONAPPLICABLE_FUNCTION = MCIERR_BASE + 46;
constexpr MCIERROR MCIERR_ILLEGAL_FOR_AUTO_OPEN = MCIERR_BASE + 47;
constexpr MCIERROR MCIERR_FILENAME_REQUIRED = MCIERR_BASE + 48;
constexpr MCIERROR MCIERR_EXTRA_CHARACTERS = MCIERR_BASE + 49;
constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = MCIERR_BASE + 50;
constexpr MCIERROR MCIERR_GET_CD = MCIERR_BASE + 51;
constexpr MCIERROR MCIERR_SET_CD = MCIERR_BASE + 52;
constexpr MCIERROR MCIERR_SET_DRIVE = MCIERR_BASE + 53;
constexpr MCIERROR MCIERR_DEVICE_LENGTH = MCIERR_BASE + 54;
constexpr MCIERROR MCIERR_DEVICE_ORD_LENGTH = MCIERR_BASE + 55;
constexpr MCIERROR MCIERR_NO_INTEGER = MCIERR_BASE + 56;
constexpr MCIERROR MCIERR_SEQ_NOMIDIPRESENT = MCIERR_BASE + 87;
constexpr MCIERROR MCIERR_FILE_READ = MCIERR_BASE + 92;

// Parameter blocks. Fields a command does not use carry no meaning for it.
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback = 0;
};

struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback = 0;
    MCIDEVICEID wDeviceID = 0;
    const char* lpstrDeviceType = nullptr;
    const char* lpstrElementName = nullptr;
    const char* lpstrAlias = nullptr;
};

struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwFrom = 0;
    DWORD dwTo = 0;
};

struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwTo = 0;
};

struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD_PTR dwReturn = 0;
    DWORD dwItem = 0;
    DWORD dwTrack = 0;
};

struct MCI_SET_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwTimeFormat = 0;
    DWORD dwAudio = 0;
};

struct MCI_GETDEVCAPS_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwReturn = 0;
    DWORD dwItem = 0;
};

struct MCI_RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct MCI_ANIM_RECT_PARMS {
    DWORD_PTR dwCallback = 0;
    MCI_RECT rc;
};

// Stands in for the window that receives MM_MCINOTIFY. A command sent with MCI_NOTIFY names a
// target through dwCallback = mciCallbackOf(target). A target must be registered while
// notifications may reach it; a notification for a target unregistered meanwhile is dropped,
// as a message for a destroyed window would be.
class MciNotifyTarget {
  public:
    virtual ~MciNotifyTarget() = default;
    // Called on the GUI thread, from the event loop, one notification at a time.
    virtual void mciNotify(DWORD code, MCIDEVICEID deviceId) = 0;
};

DWORD_PTR mciRegisterTarget(MciNotifyTarget* target);
void mciUnregisterTarget(DWORD_PTR callback);

// Sends one command message to a device (0 for MCI_OPEN). Returns 0 or an MCIERR_ code and fills
// the block's output fields.
MCIERROR mciSendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flags, DWORD_PTR params);

// Copies the library's text for an error code (NUL-terminated, cut to size). Returns false, with
// an empty buffer, for a code that has no text.
bool mciGetErrorString(MCIERROR error, char* buffer, unsigned size);

// Carries out one command string (the command words are case-insensitive). Returns 0 or an
// MCIERR_ code; an unknown command changes nothing.
MCIERROR mciSendString(const char* command, char* returnBuffer, unsigned returnLength,
                       DWORD_PTR callback);

// Closes every open device (for the end of the program and for tests).
void mciCloseAll();

// Playing on without a pause (this library's own addition). Names the element that the device
// plays on into when its media end, or at once when a play in progress is sought to its end;
// null or empty: none. The element is resolved as an open by element would; only a device whose
// driver plays on takes it (else MCIERR_UNSUPPORTED_FUNCTION). Once the device has played on,
// it stands stopped at its end, and the next MCI_OPEN of the same element name (after the close
// of that device, before the event loop runs again) takes over the sound that already plays.
MCIERROR mciCue(MCIDEVICEID device, const char* elementName);
// Whether the device's media are done and its sound has moved on to its cue.
bool mciCueTaken(MCIDEVICEID device);

// MCI_OPEN without holding up the caller (this library's own addition): what the names choose is
// checked at once, and the element's bytes and the engine are opened on a thread of their own.
// `done` gets what MCI_OPEN would have returned, with the new device's identifier, on the GUI
// thread: from the event loop when the open went to a thread (the ticket returned, non-zero),
// else before this returns (0: refused at once, or an engine already playing the element taken
// over). An engine that plays on into the element but is still loading it is taken over from the
// event loop too, once it has loaded it (a ticket). Notifications and errors are those of
// MCI_OPEN.
using MciOpenDone = std::function<void(MCIERROR error, MCIDEVICEID device)>;
DWORD mciOpenInBackground(DWORD flags, MCI_OPEN_PARMS* params, MciOpenDone done);
// `done` of that open is never called, and a device it opens is closed at once.
void mciCancelOpen(DWORD ticket);
// Starts, on a thread of its own, the open by element of `elementName` that the caller expects
// to ask for soon (the file a program was started with), so that it runs while the caller does
// other work. The next mciOpenInBackground by element of the same name and type takes it over,
// answered at once if it is done, else when it is; any other open gives it up, and so does the
// passing of ten seconds. Nothing is reported for it until it is taken over.
void mciOpenAhead(const char* elementName);
