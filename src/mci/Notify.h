// Notification targets and the queue to them (MM_MCINOTIFY).
#pragma once

#include "mci/mci.h"

namespace mci {

// Queues (code, device) for the target named by `callback`, on the GUI thread's event loop, after
// every notification queued before it. The target is looked up at delivery: one unregistered
// meanwhile gets nothing. Does nothing without a QCoreApplication or for callback 0.
void postNotify(DWORD_PTR callback, DWORD code, MCIDEVICEID device);

}  // namespace mci
