// The core's view of the open devices, for the command string parser.
#pragma once

#include <string_view>
#include <vector>

#include "mci/mci.h"

namespace mci {

// Identifiers of every open device, oldest first.
std::vector<MCIDEVICEID> openDevices();

// The open device whose alias (or, failing that, device type name) is `name`, ignoring letter
// case; 0 when none.
MCIDEVICEID deviceNamed(std::string_view name);

}  // namespace mci
