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
};

constexpr DriverEntry kDrivers[] = {
    {"mciqtz.drv", makeMpvDevice},      {"mciwave.drv", makeMpvDevice},
    {"mciavi.drv", makeMpvDevice},      {"mciseq.drv", makeMidiDevice},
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

bool driverTakesUnstoredElements(std::string_view driverFile) {
    for (const DriverEntry& entry : kDrivers) {
        if (sameTextIgnoringCase(entry.file, driverFile)) return entry.unstoredElements;
    }
    return false;
}

}  // namespace mci
