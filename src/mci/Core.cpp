// mciSendCommand: device identifiers, the checks every command shares, the choice of a driver at
// open, and the notification rules, kept here so that every driver behaves alike:
// - a command sent with MCI_NOTIFY that completes at once (everything but play and resume)
//   posts MCI_NOTIFY_SUCCESSFUL when it returns; a play's or resume's notification waits for the
//   end of the media (successful) or a failure of the device (failure);
// - one notification is pending per device: a later command that stops or moves the playback
//   (stop, pause, seek, close, a play with MCI_FROM) aborts it; any other later command sent
//   with MCI_NOTIFY supersedes it;
// - a command that fails posts nothing and changes nothing.
#include "mci/Core.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mci/DeviceChoice.h"
#include "mci/Driver.h"
#include "mci/Element.h"
#include "mci/Notify.h"
#include "mci/mci.h"
#include "platform/base/Text.h"

namespace mci {
namespace {

struct Slot;

class SlotEvents final : public DeviceEvents {
  public:
    explicit SlotEvents(Slot& slot) : slot_(slot) {}
    void playEnded() override;
    void playFailed() override;

  private:
    Slot& slot_;
};

struct Slot {
    MCIDEVICEID id = 0;
    std::string alias;
    std::string typeName;
    std::string cueName;  // the element the device plays on into, as the caller named it
    std::string cueDriverFile;
    std::unique_ptr<Device> device;
    std::optional<DWORD_PTR> pending;  // the callback of a play waiting for its end
    SlotEvents events{*this};

    void finishPending(DWORD code) {
        if (!pending) return;
        const DWORD_PTR callback = *pending;
        pending.reset();
        postNotify(callback, code, id);
    }
};

void SlotEvents::playEnded() { slot_.finishPending(MCI_NOTIFY_SUCCESSFUL); }
void SlotEvents::playFailed() { slot_.finishPending(MCI_NOTIFY_FAILURE); }

// Oldest first; GUI thread only. Never destroyed with the program's statics: devices are closed
// by mciCloseAll, which the end of the QCoreApplication runs, while their engines can still stop.
std::vector<std::unique_ptr<Slot>>& devices = *new std::vector<std::unique_ptr<Slot>>;
MCIDEVICEID lastId = 0;

// The flags each command accepts besides MCI_NOTIFY and MCI_WAIT.
struct CommandRule {
    DWORD message;
    DWORD flags;
};

constexpr CommandRule kCommands[] = {
    {MCI_OPEN, MCI_OPEN_SHAREABLE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS | MCI_OPEN_TYPE},
    {MCI_CLOSE, 0},
    {MCI_PLAY, MCI_FROM | MCI_TO},
    {MCI_SEEK, MCI_TO | MCI_SEEK_TO_START | MCI_SEEK_TO_END},
    {MCI_STOP, 0},
    {MCI_PAUSE, 0},
    {MCI_RESUME, 0},
    {MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK},
    {MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM},
    {MCI_SET, MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED | MCI_SET_TIME_FORMAT | MCI_SET_AUDIO |
                  MCI_SET_VIDEO | MCI_SET_ON | MCI_SET_OFF},
    {MCI_WHERE, MCI_ANIM_WHERE_SOURCE | MCI_ANIM_WHERE_DESTINATION},
};

constexpr auto kForever = std::chrono::hours(24 * 365);

// A device whose engine already plays a closed device's cue, waiting for the open of that
// element. Kept until the event loop runs next: the close and the open of a change of track come
// one after the other.
struct Parked {
    std::string elementName;
    std::string driverFile;
    std::unique_ptr<Device> device;
    uint64_t generation = 0;
};
Parked& parked = *new Parked;

void retireParked() {
    if (!parked.device) return;
    parked.device->close(false);
    parked.device.reset();
}

void park(const Slot& closed, std::unique_ptr<Device> device, std::string driverFile) {
    retireParked();
    parked.elementName = closed.cueName;
    parked.driverFile = std::move(driverFile);
    parked.device = std::move(device);
    const uint64_t generation = ++parked.generation;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [generation] {
                if (parked.generation == generation) retireParked();
            },
            Qt::QueuedConnection);
    }
}

std::unique_ptr<Device> takeParked(const OpenRequest& request) {
    if (!parked.device) return nullptr;
    if (parked.elementName != request.elementName ||
        !sameTextIgnoringCase(parked.driverFile, request.driverFile)) {
        retireParked();
        return nullptr;
    }
    return std::move(parked.device);
}

Slot* findSlot(MCIDEVICEID id) {
    for (auto& slot : devices) {
        if (slot->id == id) return slot.get();
    }
    return nullptr;
}

MCIDEVICEID allocateId() {
    do {
        lastId = static_cast<MCIDEVICEID>(lastId % 0xFFFE + 1);  // 1 .. 0xFFFE
    } while (findSlot(lastId));
    return lastId;
}

template <typename Parms>
Parms* block(DWORD_PTR params) {
    return reinterpret_cast<Parms*>(params);
}

void closeAllAtTheEnd() {
    static bool registered = false;
    if (registered || !QCoreApplication::instance()) return;
    qAddPostRoutine(mciCloseAll);
    registered = true;
}

// An open in three steps: what the caller's names choose (GUI thread, quick), the element's
// bytes and the engine (any thread: this is what may take seconds, on a slow share or a large
// file), and the new device's identifier (GUI thread).
struct PreparedOpen {
    DWORD flags = 0;
    DWORD_PTR callback = 0;
    std::string alias;
    OpenRequest request;
    ElementName element;
    bool readElement = false;  // the element's reader is still to be opened
    bool adopted = false;      // a parked engine already playing this element
    std::unique_ptr<Slot> slot;
};

// The type an element's extension is mapped to, as an open by element chooses it.
MCIERROR chooseTypeByExtension(const ElementName& element, OpenRequest& request) {
    std::optional<std::string> type = deviceTypeForExtension(element.extension);
    if (!type) return MCIERR_EXTENSION_NOT_FOUND;
    request.typeName = *type;
    return 0;
}

// The driver file the request's type names, lower-cased as the driver table knows it.
MCIERROR chooseDriverFile(OpenRequest& request) {
    std::optional<std::string> driverFile = driverFileForType(request.typeName);
    if (!driverFile) return MCIERR_INVALID_DEVICE_NAME;
    request.driverFile = lowerAscii(*driverFile);
    return 0;
}

MCIERROR prepareOpen(DWORD flags, MCI_OPEN_PARMS* p, PreparedOpen& out) {
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    const bool byElement = flags & MCI_OPEN_ELEMENT;
    const bool byType = flags & MCI_OPEN_TYPE;
    if (!byElement && !byType) return MCIERR_MISSING_PARAMETER;

    out.flags = flags;
    out.callback = p->dwCallback;
    if (flags & MCI_OPEN_ALIAS) {
        if (!p->lpstrAlias || !*p->lpstrAlias) return MCIERR_MISSING_STRING_ARGUMENT;
        out.alias = p->lpstrAlias;
        for (const auto& slot : devices) {
            if (sameTextIgnoringCase(slot->alias, out.alias)) return MCIERR_DUPLICATE_ALIAS;
        }
    }

    OpenRequest& request = out.request;
    ElementName& element = out.element;
    MCIERROR nameError = 0;
    if (byElement) {
        request.elementName = p->lpstrElementName ? p->lpstrElementName : "";
        nameError = resolveElementName(request.elementName, element);
        if (nameError && !namesUnstoredCdTrack(request.elementName, element)) return nameError;
        request.fileName = element.fileName;
        request.extension = element.extension;
    }
    if (byType) {
        if (!p->lpstrDeviceType || !*p->lpstrDeviceType) return MCIERR_DEVICE_TYPE_REQUIRED;
        request.typeName = p->lpstrDeviceType;
    } else if (MCIERROR error = chooseTypeByExtension(element, request)) {
        return error;
    }
    if (MCIERROR error = chooseDriverFile(request)) return error;
    DeviceFactory make = driverFor(request.driverFile);
    if (!make) return MCIERR_CANNOT_LOAD_DRIVER;
    std::unique_ptr<Device> adopted;
    if (byElement && !byType && element.stored) adopted = takeParked(request);
    if (byElement && !element.stored) {
        if (!driverTakesUnstoredElements(request.driverFile)) return nameError;
    } else if (byElement && !adopted) {
        out.readElement = true;
    }

    out.adopted = adopted != nullptr;
    out.slot = std::make_unique<Slot>();
    out.slot->device = adopted ? std::move(adopted) : make();
    if (!out.slot->device) return MCIERR_CANNOT_LOAD_DRIVER;
    return 0;
}

// Touches nothing but `prepared`: safe on a thread of its own.
MCIERROR runOpen(PreparedOpen& prepared) {
    if (prepared.readElement) {
        MCIERROR error = 0;
        prepared.request.reader = openElement(prepared.element, error);
        if (!prepared.request.reader) return error;
    }
    return prepared.slot->device->open(prepared.request, prepared.slot->events);
}

MCIDEVICEID finishOpen(PreparedOpen& prepared) {
    Slot& slot = *prepared.slot;
    slot.id = allocateId();
    slot.alias = prepared.alias;
    slot.typeName = prepared.request.typeName;
    const MCIDEVICEID id = slot.id;
    devices.push_back(std::move(prepared.slot));
    closeAllAtTheEnd();
    if (prepared.flags & MCI_NOTIFY) postNotify(prepared.callback, MCI_NOTIFY_SUCCESSFUL, id);
    return id;
}

MCIERROR openDevice(DWORD flags, MCI_OPEN_PARMS* p) {
    PreparedOpen prepared;
    if (MCIERROR error = prepareOpen(flags, p, prepared)) return error;
    if (MCIERROR error = runOpen(prepared)) return error;
    p->wDeviceID = finishOpen(prepared);
    return 0;
}

// Opens under way on threads of their own, by ticket. GUI thread only.
struct BackgroundOpen {
    PreparedOpen prepared;
    MCIERROR error = 0;
    MciOpenDone done;
    bool cancelled = false;
    bool unclaimed = false;             // opened ahead (mciOpenAhead); nobody has asked for it yet
    std::atomic<bool> finished{false};  // the thread is done with `prepared`
};
std::map<DWORD, std::shared_ptr<BackgroundOpen>>& backgroundOpens =
    *new std::map<DWORD, std::shared_ptr<BackgroundOpen>>;
DWORD lastTicket = 0;

std::mutex runningLock;
std::condition_variable runningChanged;
int runningOpens = 0;

void discardOpened(BackgroundOpen& open) {
    if (!open.prepared.slot) return;
    if (open.error == 0) open.prepared.slot->device->close(false);
    open.prepared.slot.reset();
}

void landOpen(DWORD ticket);

DWORD nextTicket() { return ++lastTicket == 0 ? ++lastTicket : lastTicket; }

void landLater(DWORD ticket) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [ticket] { landOpen(ticket); }, Qt::QueuedConnection);
    }
}

// Back on the GUI thread with the engine's answer.
void landOpen(DWORD ticket) {
    auto it = backgroundOpens.find(ticket);
    if (it == backgroundOpens.end() || it->second->unclaimed) return;  // kept for its claim
    std::shared_ptr<BackgroundOpen> open = it->second;
    backgroundOpens.erase(it);
    if (open->cancelled) {
        discardOpened(*open);
        return;
    }
    // An alias taken meanwhile by another open cannot be given twice.
    if (open->error == 0 && !open->prepared.alias.empty() &&
        deviceNamed(open->prepared.alias) != 0) {
        discardOpened(*open);
        open->error = MCIERR_DUPLICATE_ALIAS;
    }
    MCIDEVICEID id = 0;
    if (open->error == 0) {
        id = finishOpen(open->prepared);
    } else {
        open->prepared.slot.reset();
    }
    if (open->done) open->done(open->error, id);
}

// The open started ahead of its caller (mciOpenAhead), while it is not claimed: its ticket and
// what it opens.
struct Ahead {
    DWORD ticket = 0;
    std::string elementName;
    std::string driverFile;
};
Ahead& ahead = *new Ahead;
constexpr auto kAheadKept = std::chrono::seconds(10);

// Nobody asked for the open ahead: it is given up, and what it opened is closed.
void dropAhead() {
    const DWORD ticket = std::exchange(ahead.ticket, 0);
    auto it = backgroundOpens.find(ticket);
    if (it == backgroundOpens.end()) return;
    std::shared_ptr<BackgroundOpen> open = it->second;
    open->unclaimed = false;
    mciCancelOpen(ticket);
    if (open->finished) landOpen(ticket);  // else when its thread is done
}

// The open ahead, if it opens what `claimant` asks for: it gets the claimant's flags, callback,
// alias and `done`. Returns its ticket, or 0 (the open ahead, if any, is then given up).
DWORD claimAhead(PreparedOpen& claimant, MciOpenDone& done) {
    const bool same = ahead.ticket != 0 && claimant.readElement &&
                      ahead.elementName == claimant.request.elementName &&
                      sameTextIgnoringCase(ahead.driverFile, claimant.request.driverFile);
    auto it = backgroundOpens.find(ahead.ticket);
    if (!same || it == backgroundOpens.end()) {
        dropAhead();
        return 0;
    }
    const DWORD ticket = std::exchange(ahead.ticket, 0);
    BackgroundOpen& open = *it->second;
    // The thread reads only the request and the device; these are read when it lands.
    open.prepared.flags = claimant.flags;
    open.prepared.callback = claimant.callback;
    open.prepared.alias = claimant.alias;
    open.done = std::move(done);
    open.unclaimed = false;
    return ticket;
}

// An engine already playing the element, taken over once it has loaded it: the open runs on
// this thread, but only when the engine says it is ready, so that nothing waits for the load.
DWORD adoptWhenReady(std::shared_ptr<BackgroundOpen> open) {
    const DWORD ticket = nextTicket();
    open->finished = true;  // no thread holds it
    backgroundOpens[ticket] = open;
    open->prepared.slot->device->whenReadyToTakeOver([ticket] {
        // Not from inside the device's own event handling, which a failed open would destroy.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ticket] {
                auto it = backgroundOpens.find(ticket);
                if (it == backgroundOpens.end()) return;
                BackgroundOpen& open = *it->second;
                if (!open.cancelled && open.prepared.slot) open.error = runOpen(open.prepared);
                landOpen(ticket);
            },
            Qt::QueuedConnection);
    });
    return ticket;
}

void runInBackground(DWORD ticket, std::shared_ptr<BackgroundOpen> open) {
    {
        std::lock_guard guard(runningLock);
        ++runningOpens;
    }
    // A thread of its own: a share that never answers must hold up nothing else.
    std::thread([ticket, open = std::move(open)]() mutable {
        open->error = runOpen(open->prepared);
        // A reader no device took (a refused open) is closed here: closing one on a share may
        // wait for the share.
        open->prepared.request.reader.reset();
        open->finished = true;
        open.reset();  // the GUI thread's table keeps it: what it holds goes there
        landLater(ticket);
        std::lock_guard guard(runningLock);
        --runningOpens;
        runningChanged.notify_all();
    }).detach();
}

void closeSlot(Slot* which, bool wait) {
    auto it =
        std::find_if(devices.begin(), devices.end(), [&](auto& s) { return s.get() == which; });
    std::unique_ptr<Slot> slot = std::move(*it);
    devices.erase(it);
    slot->finishPending(MCI_NOTIFY_ABORTED);
    std::unique_ptr<Device> cued = slot->device->takeCued();
    slot->device->close(wait);
    slot->device.reset();
    if (cued) park(*slot, std::move(cued), slot->cueDriverFile);
}

// What a cue resolves: as an open by element, for a driver that plays on.
MCIERROR resolveCue(const std::string& name, OpenRequest& request) {
    ElementName element;
    request.elementName = name;
    if (MCIERROR error = resolveElementName(name, element)) return error;
    request.fileName = element.fileName;
    request.extension = element.extension;
    if (MCIERROR error = chooseTypeByExtension(element, request)) return error;
    if (MCIERROR error = chooseDriverFile(request)) return error;
    if (!driverPlaysOn(request.driverFile)) return MCIERR_UNSUPPORTED_FUNCTION;
    if (element.unc) {
        // A connection to a share may take seconds; the device's check opens it.
        request.openReader = [element] {
            MCIERROR ignored = 0;
            return openElement(element, ignored);
        };
        return 0;
    }
    MCIERROR error = 0;
    request.reader = openElement(element, error);
    return request.reader ? 0 : error;
}

MCIERROR setDevice(Device& device, DWORD flags, MCI_SET_PARMS* p) {
    const DWORD items = flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED | MCI_SET_TIME_FORMAT |
                                 MCI_SET_AUDIO | MCI_SET_VIDEO);
    const DWORD onOff = flags & (MCI_SET_ON | MCI_SET_OFF);
    if (!items) return MCIERR_MISSING_PARAMETER;
    if ((flags & MCI_SET_DOOR_OPEN) && (flags & MCI_SET_DOOR_CLOSED)) {
        return MCIERR_FLAGS_NOT_COMPATIBLE;
    }
    if (onOff == (MCI_SET_ON | MCI_SET_OFF)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (bool channel = flags & (MCI_SET_AUDIO | MCI_SET_VIDEO); channel != (onOff != 0)) {
        return MCIERR_MISSING_PARAMETER;
    }
    if ((flags & (MCI_SET_TIME_FORMAT | MCI_SET_AUDIO)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
    if (flags & MCI_SET_VIDEO) return MCIERR_UNSUPPORTED_FUNCTION;
    if ((flags & MCI_SET_AUDIO) && p->dwAudio > MCI_SET_AUDIO_RIGHT) return MCIERR_BAD_CONSTANT;

    if (flags & MCI_SET_TIME_FORMAT) {
        if (MCIERROR error = device.setTimeFormat(p->dwTimeFormat)) return error;
    }
    if (flags & MCI_SET_AUDIO) {
        AudioChannels channels = device.audio();
        const bool on = flags & MCI_SET_ON;
        if (p->dwAudio != MCI_SET_AUDIO_RIGHT) channels.left = on;
        if (p->dwAudio != MCI_SET_AUDIO_LEFT) channels.right = on;
        if (MCIERROR error = device.setAudio(channels)) return error;
    }
    if (flags & (MCI_SET_DOOR_OPEN | MCI_SET_DOOR_CLOSED)) {
        return device.setDoor(flags & MCI_SET_DOOR_OPEN);
    }
    return 0;
}

MCIERROR seekTarget(Device& device, DWORD flags, MCI_SEEK_PARMS* p, DWORD& to) {
    const int given =
        !!(flags & MCI_TO) + !!(flags & MCI_SEEK_TO_START) + !!(flags & MCI_SEEK_TO_END);
    if (given == 0) return MCIERR_MISSING_PARAMETER;
    if (given > 1) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (flags & MCI_TO) {
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        to = p->dwTo;
    } else if (flags & MCI_SEEK_TO_START) {
        to = 0;
    } else {
        DWORD_PTR length = 0;
        if (MCIERROR error = device.status(MCI_STATUS_LENGTH, std::nullopt, length)) return error;
        to = static_cast<DWORD>(length);
    }
    return 0;
}

// One command to an open device (not open, not close).
MCIERROR runCommand(Slot& slot, DWORD message, DWORD flags, DWORD_PTR params) {
    Device& device = *slot.device;
    bool endsPlay = false;     // stops or moves the playback
    bool completesNow = true;  // false: completes at the end of the media
    MCIERROR error = 0;
    switch (message) {
        case MCI_PLAY: {
            auto* p = block<MCI_PLAY_PARMS>(params);
            if ((flags & (MCI_FROM | MCI_TO)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
            std::optional<DWORD> from, to;
            if (flags & MCI_FROM) from = p->dwFrom;
            if (flags & MCI_TO) to = p->dwTo;
            error = device.play(from, to);
            endsPlay = from.has_value();
            completesNow = false;
            break;
        }
        case MCI_RESUME:
            error = device.resume();
            completesNow = false;
            break;
        case MCI_STOP:
            error = device.stop();
            endsPlay = true;
            break;
        case MCI_PAUSE:
            error = device.pause();
            endsPlay = true;
            break;
        case MCI_SEEK: {
            DWORD to = 0;
            error = seekTarget(device, flags, block<MCI_SEEK_PARMS>(params), to);
            if (!error) error = device.seek(to, flags & MCI_WAIT);
            endsPlay = true;
            break;
        }
        case MCI_STATUS: {
            auto* p = block<MCI_STATUS_PARMS>(params);
            if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
            if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
            std::optional<DWORD> track;
            if (flags & MCI_TRACK) track = p->dwTrack;
            error = device.status(p->dwItem, track, p->dwReturn);
            break;
        }
        case MCI_GETDEVCAPS: {
            auto* p = block<MCI_GETDEVCAPS_PARMS>(params);
            if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
            if (!(flags & MCI_GETDEVCAPS_ITEM)) return MCIERR_MISSING_PARAMETER;
            error = device.capability(p->dwItem, p->dwReturn);
            break;
        }
        case MCI_WHERE: {
            auto* p = block<MCI_ANIM_RECT_PARMS>(params);
            if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
            const DWORD which = flags & (MCI_ANIM_WHERE_SOURCE | MCI_ANIM_WHERE_DESTINATION);
            if (!which) return MCIERR_MISSING_PARAMETER;
            if (which != MCI_ANIM_WHERE_SOURCE && which != MCI_ANIM_WHERE_DESTINATION) {
                return MCIERR_FLAGS_NOT_COMPATIBLE;
            }
            error = device.where(which == MCI_ANIM_WHERE_DESTINATION, p->rc);
            break;
        }
        case MCI_SET:
            error = setDevice(device, flags, block<MCI_SET_PARMS>(params));
            break;
        default:
            return MCIERR_UNRECOGNIZED_COMMAND;
    }
    if (error) return error;

    if (endsPlay) slot.finishPending(MCI_NOTIFY_ABORTED);
    if (flags & MCI_NOTIFY) {
        slot.finishPending(MCI_NOTIFY_SUPERSEDED);
        const DWORD_PTR callback = block<MCI_GENERIC_PARMS>(params)->dwCallback;
        if (completesNow) {
            postNotify(callback, MCI_NOTIFY_SUCCESSFUL, slot.id);
        } else {
            slot.pending = callback;
        }
    }
    if (!completesNow && (flags & MCI_WAIT)) device.waitWhilePlaying(kForever);
    return 0;
}

}  // namespace

std::vector<MCIDEVICEID> openDevices() {
    std::vector<MCIDEVICEID> ids;
    for (const auto& slot : devices) ids.push_back(slot->id);
    return ids;
}

MCIDEVICEID deviceNamed(std::string_view name) {
    for (const auto& slot : devices) {
        if (!slot->alias.empty() && sameTextIgnoringCase(slot->alias, name)) return slot->id;
    }
    for (const auto& slot : devices) {
        if (slot->alias.empty() && sameTextIgnoringCase(slot->typeName, name)) return slot->id;
    }
    return 0;
}

}  // namespace mci

using namespace mci;

MCIERROR mciSendCommand(MCIDEVICEID device, DWORD message, DWORD_PTR flagBits, DWORD_PTR params) {
    const CommandRule* rule = nullptr;
    for (const CommandRule& r : kCommands) {
        if (r.message == message) rule = &r;
    }
    if (!rule) return MCIERR_UNRECOGNIZED_COMMAND;
    if (flagBits & ~static_cast<DWORD_PTR>(rule->flags | MCI_NOTIFY | MCI_WAIT)) {
        return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    const DWORD flags = static_cast<DWORD>(flagBits);
    if ((flags & MCI_NOTIFY) && !params) return MCIERR_NULL_PARAMETER_BLOCK;
    if (message == MCI_OPEN) return openDevice(flags, block<MCI_OPEN_PARMS>(params));

    const DWORD_PTR callback = params ? block<MCI_GENERIC_PARMS>(params)->dwCallback : 0;
    if (device == MCI_ALL_DEVICE_ID) {
        if (message != MCI_CLOSE) return MCIERR_CANNOT_USE_ALL;
        while (!devices.empty()) closeSlot(devices.front().get(), flags & MCI_WAIT);
        if (flags & MCI_NOTIFY) postNotify(callback, MCI_NOTIFY_SUCCESSFUL, device);
        return 0;
    }
    Slot* slot = findSlot(device);
    if (!slot) return MCIERR_INVALID_DEVICE_ID;
    slot->device->update();
    if (message == MCI_CLOSE) {
        closeSlot(slot, flags & MCI_WAIT);
        if (flags & MCI_NOTIFY) postNotify(callback, MCI_NOTIFY_SUCCESSFUL, device);
        return 0;
    }
    return runCommand(*slot, message, flags, params);
}

MCIERROR mciCue(MCIDEVICEID device, const char* elementName) {
    Slot* slot = findSlot(device);
    if (!slot) return MCIERR_INVALID_DEVICE_ID;
    slot->device->update();
    const std::string name = elementName ? elementName : "";
    if (name == slot->cueName) return 0;  // a check under way goes on
    slot->cueName.clear();
    slot->cueDriverFile.clear();
    if (name.empty()) return slot->device->cue(nullptr);
    auto request = std::make_unique<OpenRequest>();
    MCIERROR error = resolveCue(name, *request);
    const std::string driverFile = request->driverFile;
    if (error) {
        slot->device->cue(nullptr);
        return error;
    }
    if ((error = slot->device->cue(std::move(request)))) return error;
    slot->cueName = name;
    slot->cueDriverFile = driverFile;
    return 0;
}

DWORD mciOpenInBackground(DWORD flags, MCI_OPEN_PARMS* params, MciOpenDone done) {
    if (flags & ~static_cast<DWORD>(MCI_OPEN_SHAREABLE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS |
                                    MCI_OPEN_TYPE | MCI_NOTIFY | MCI_WAIT)) {
        if (done) done(MCIERR_UNRECOGNIZED_KEYWORD, 0);
        return 0;
    }
    auto open = std::make_shared<BackgroundOpen>();
    if (MCIERROR error = prepareOpen(flags, params, open->prepared)) {
        if (done) done(error, 0);
        return 0;
    }
    const bool app = QCoreApplication::instance() != nullptr;
    if (open->prepared.adopted && app && !open->prepared.slot->device->readyToTakeOver()) {
        open->done = std::move(done);
        return adoptWhenReady(std::move(open));
    }
    if (open->prepared.adopted || !app) {
        // A parked engine is this thread's, and it goes when the event loop runs next.
        MCIERROR error = runOpen(open->prepared);
        const MCIDEVICEID id = error ? 0 : finishOpen(open->prepared);
        if (done) done(error, id);
        return 0;
    }
    if (const DWORD ticket = claimAhead(open->prepared, done)) {
        // The device made for this open is not used: the open ahead's is.
        open->prepared.slot.reset();
        if (!backgroundOpens.at(ticket)->finished) return ticket;
        landOpen(ticket);  // already there: no need to wait for the event loop
        return 0;
    }
    open->done = std::move(done);
    const DWORD ticket = nextTicket();
    backgroundOpens[ticket] = open;
    runInBackground(ticket, std::move(open));
    return ticket;
}

void mciOpenAhead(const char* elementName) {
    dropAhead();
    if (!elementName || !QCoreApplication::instance()) return;
    MCI_OPEN_PARMS params;
    params.lpstrElementName = elementName;
    auto open = std::make_shared<BackgroundOpen>();
    // Only a fresh open of a stored element: nothing else is worth starting early.
    if (prepareOpen(MCI_OPEN_ELEMENT, &params, open->prepared) != 0 || open->prepared.adopted ||
        !open->prepared.readElement) {
        return;
    }
    open->unclaimed = true;
    const DWORD ticket = nextTicket();
    ahead = {ticket, open->prepared.request.elementName, open->prepared.request.driverFile};
    backgroundOpens[ticket] = open;
    runInBackground(ticket, std::move(open));
    // An open nobody claims keeps an engine: not for long.
    QTimer::singleShot(kAheadKept, QCoreApplication::instance(), [ticket] {
        if (ahead.ticket == ticket) dropAhead();
    });
}

void mciCancelOpen(DWORD ticket) {
    auto it = backgroundOpens.find(ticket);
    if (it == backgroundOpens.end()) return;
    it->second->cancelled = true;
    it->second->done = nullptr;
    if (it->second->prepared.adopted) {
        // Its engine sounds already: silent at once, not when it would have been ready.
        discardOpened(*it->second);
        landLater(ticket);
    }
}

bool mciCueTaken(MCIDEVICEID device) {
    Slot* slot = findSlot(device);
    if (!slot) return false;
    slot->device->update();
    return slot->device->cueTaken();
}

void mciCloseAll() {
    dropAhead();
    for (auto& [ticket, open] : backgroundOpens) mciCancelOpen(ticket);
    {
        // Engines still opening are bounded in time; what is later than this is let go.
        std::unique_lock guard(runningLock);
        runningChanged.wait_for(guard, std::chrono::seconds(3), [] { return runningOpens == 0; });
    }
    for (auto it = backgroundOpens.begin(); it != backgroundOpens.end();) {
        const auto& [ticket, open] = *it++;
        if (open->finished) landOpen(ticket);
    }
    retireParked();
    while (!devices.empty()) closeSlot(devices.front().get(), true);
    retireParked();
    settleDrivers(std::chrono::seconds(3));
}
