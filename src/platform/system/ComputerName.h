#pragma once

#include <string>

// The name under which peers on the LAN know this computer: the host name up to its first dot.
// Empty when the system gives no name.
std::string computerName();
