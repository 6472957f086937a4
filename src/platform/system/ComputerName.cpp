#include "platform/system/ComputerName.h"

#include <unistd.h>

#include <climits>

std::string computerName() {
    // Room for the longest name and its terminating zero, which gethostname wants too.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name) != 0) return {};
    name[HOST_NAME_MAX] = '\0';
    std::string host(name);
    return host.substr(0, host.find('.'));
}
