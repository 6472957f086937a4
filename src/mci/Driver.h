// The interface every MCI driver implements (libmpv, MIDI, CD audio), and what the core hands it.
//
// The core (Core.cpp) owns device identifiers, the notification bookkeeping (one pending notify
// per device; successful / superseded / aborted / failure) and the choice of a driver; a driver
// only plays media and reports, through DeviceEvents, that a play reached its end or failed.
//
// Threads: every call below is made on the GUI thread. A device reports through DeviceEvents on
// the GUI thread only, and only from update(), waitWhilePlaying() or its own queued event
// handling; never from inside open/play/stop/pause/resume/seek/status/set calls, so that the core
// may record a notify request after a command returns.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mci/ElementReader.h"
#include "mci/mci.h"

namespace mci {

// What the core resolved before a driver sees an open. Drivers read the element through
// `reader` only: they never open the name themselves.
struct OpenRequest {
    std::string elementName;  // as the caller gave it; empty when opened by type alone
    std::string fileName;     // the element's last path component ("song.mp3"); may be empty
    std::string extension;    // lower case, without the dot ("mp3"); may be empty
    std::string typeName;     // device type name as the profile gave it ("MPEGVideo", "cdaudio")
    std::string driverFile;   // lower case ("mciqtz.drv")
    std::unique_ptr<ElementReader> reader;  // null when opened by type alone
    // For a cue on a share: opens the reader when first read, on whichever thread reads first,
    // so that the connection is never made on the caller's thread. Null: `reader` is it.
    std::function<std::unique_ptr<ElementReader>()> openReader;
};

// Which channels of the output a device lets through ("set ... audio left/right/all on/off").
// A new device starts with both on.
struct AudioChannels {
    bool left = true;
    bool right = true;
    bool operator==(const AudioChannels&) const = default;
};

// The device's reports to the core (which turns them into notifications).
class DeviceEvents {
  public:
    virtual ~DeviceEvents() = default;
    // The play in progress reached the end of the media (or the play's end point). The device
    // is stopped there and reports position == length.
    virtual void playEnded() = 0;
    // The device could not go on with the play in progress (a read error, a lost output...).
    virtual void playFailed() = 0;
};

// One open device. The core creates it through the factory of its driver (Drivers.cpp), calls
// open() once, and destroys it on MCI_CLOSE. Positions and lengths are in the device's current
// time format (milliseconds unless setTimeFormat changed it). Every command returns 0 or an
// MCIERR_ code; a failed command leaves the device as it was.
class Device {
  public:
    // Must return promptly (bounded), whatever the engine does; close() is not called first when
    // an open failed.
    virtual ~Device() = default;

    // Opens the resolved element (or the device alone when request.reader is null). Blocks
    // until the media is ready to play or refused, bounded in time. On success the device is
    // stopped at position 0.
    virtual MCIERROR open(OpenRequest& request, DeviceEvents& events) = 0;
    // Stops output at once and releases the engine; with `wait`, returns when the engine is gone
    // (its output files complete), bounded in time. The core destroys the device next and makes
    // no other call in between.
    virtual void close(bool wait) { (void)wait; }

    // Brings the device's state up to date with its engine (an end that has happened, a failure)
    // and reports through DeviceEvents. The core calls it before every command to the device.
    virtual void update() {}

    // Starts playing from the current position (or `from`) to the end (or `to`). Returns at
    // once; the end is reported through DeviceEvents::playEnded. Playing at the end reports the
    // end at once (through update or the device's queued handling, not from inside play).
    virtual MCIERROR play(std::optional<DWORD> from, std::optional<DWORD> to) = 0;
    // Blocks (running the device's own event handling) while the device plays or seeks, at most
    // `limit`. Used for MCI_WAIT.
    virtual void waitWhilePlaying(std::chrono::milliseconds limit) = 0;
    virtual MCIERROR stop() = 0;    // stays at the current position
    virtual MCIERROR pause() = 0;   // while stopped: nothing to do, returns 0
    virtual MCIERROR resume() = 0;  // paused -> playing; error when not paused or playing
    // Moves to `to` (0 <= to <= length) and leaves the device stopped there; a seek to the length
    // leaves position == length. `wait` asks the seek to be complete on return.
    virtual MCIERROR seek(DWORD to, bool wait) = 0;

    // MCI_STATUS items (MCI_STATUS_LENGTH, POSITION, MODE, READY, ...). `track` is dwTrack when
    // MCI_TRACK was given.
    virtual MCIERROR status(DWORD item, std::optional<DWORD> track, DWORD_PTR& value) = 0;
    // MCI_GETDEVCAPS items; booleans are 1 (TRUE) or 0.
    virtual MCIERROR capability(DWORD item, DWORD& value) = 0;
    // MCI_WHERE: the picture's source (native size) or destination (its window) rectangle.
    virtual MCIERROR where(bool destination, MCI_RECT& rect) = 0;
    virtual MCIERROR setTimeFormat(DWORD format) = 0;
    virtual MCIERROR setAudio(AudioChannels channels) = 0;
    virtual AudioChannels audio() const = 0;
    // MCI_SET_DOOR_OPEN / MCI_SET_DOOR_CLOSED.
    virtual MCIERROR setDoor(bool open) {
        (void)open;
        return MCIERR_UNSUPPORTED_FUNCTION;
    }

    // Playing on without a pause. `cue` names the element the device's engine plays on into when
    // the media end, or when a play in progress is sought to the end (null: none); a driver that
    // cannot refuses it. Once the engine has moved on, the device is stopped at its end and
    // cueTaken() is true; at close, takeCued() hands over a device already open on the cued
    // element (playing when its sound has begun), which the core gives to the next open of that
    // element. The core calls open() on it once more, which then only takes the events.
    virtual MCIERROR cue(std::unique_ptr<OpenRequest> request) {
        return request ? MCIERR_UNSUPPORTED_FUNCTION : 0;
    }
    virtual bool cueTaken() const { return false; }
    virtual std::unique_ptr<Device> takeCued() { return nullptr; }
    // A device handed over by takeCued() may still be loading the cued element, and open() then
    // waits for it (bounded like an open). Whether open() would answer without waiting: the
    // element is loaded, has failed, or the bound has passed.
    virtual bool readyToTakeOver() { return true; }
    // Calls `ready` once readyToTakeOver() holds, from the device's own queued handling on the
    // GUI thread (never from inside this call), so that its open can wait off the caller's stack.
    virtual void whenReadyToTakeOver(std::function<void()> ready) { ready(); }
};

using DeviceFactory = std::function<std::unique_ptr<Device>()>;

// The driver for a driver file name (case-insensitive: "mciqtz.drv"), or an empty factory when
// this platform has none. Defined in Drivers.cpp, the one table of drivers.
DeviceFactory driverFor(std::string_view driverFile);

// Whether the driver plays elements that no file holds (a CD track named "TrackNN.cda"); such a
// driver gets the name with no reader.
bool driverTakesUnstoredElements(std::string_view driverFile);

// Whether the driver's devices can be cued to play on into another element of that driver.
bool driverPlaysOn(std::string_view driverFile);

// Waits, at most `limit`, until every driver has finished tearing down the devices closed so far
// (engines destroyed in the background). Defined in Drivers.cpp; for the end of the program.
void settleDrivers(std::chrono::milliseconds limit);

}  // namespace mci
