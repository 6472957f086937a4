// The one table of drivers: a driver file name (the value of a system.ini [mci] key) and the
// device it makes. Each driver adds its line here; nothing else in the core names a driver.
#include <algorithm>
#include <cctype>

#include "mci/Driver.h"
#include "mci/MpvDevice.h"
#include "mci/MpvEngine.h"
#include "mci/cd/CdDevice.h"
#include "mci/midi/MidiDevice.h"
#include "platform/base/Text.h"

namespace mci {
namespace {

struct DriverEntry {
    std::string_view file;
    std::unique_ptr<Device> (*make)();
    bool unstoredElements = false;
    bool playsOn = false;  // a device can be cued to play on into the next element
};

constexpr DriverEntry kDrivers[] = {
    {"mciqtz.drv", makeMpvDevice, false, true}, {"mciwave.drv", makeMpvDevice, false, true},
    {"mciavi.drv", makeMpvDevice, false, true}, {"mciseq.drv", makeMidiDevice},
    {"mcicda.drv", makeCdDevice, true},
};

}  // namespace

DeviceFactory driverFor(std::string_view driverFile) {
    for (const DriverEntry& entry : kDrivers) {
        if (sameTextIgnoringCase(entry.file, driverFile)) return entry.make;
    }
    return {};
}

void settleDrivers(std::chrono::milliseconds limit) { waitForRetiredEngines(limit); }

bool driverPlaysOn(std::string_view driverFile) {
    for (const DriverEntry& entry : kDrivers) {
        if (sameTextIgnoringCase(entry.file, driverFile)) return entry.playsOn;
    }
    return false;
}

bool driverTakesUnstoredElements(std::string_view driverFile) {
    for (const DriverEntry& entry : kDrivers) {
        if (sameTextIgnoringCase(entry.file, driverFile)) return entry.unstoredElements;
    }
    return false;
}

}  // namespace mci
