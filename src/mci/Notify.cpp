/*
 * Maps callback numbers to notification targets and delivers queued notifications to them on the
 * GUI thread. Numbers are handed out increasing from 1, so 0 never names a target. Delivery looks
 * the target up under the lock but calls it outside the lock.
 */
#include "mci/Notify.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex targetsLock;
std::unordered_map<DWORD_PTR, MciNotifyTarget*> targets;
// Numbers are not handed out again after unregistering, so a late notification does not reach a
// newer target.
DWORD_PTR nextCallback = 1;

void deliver(DWORD_PTR callback, DWORD code, MCIDEVICEID device) {
    MciNotifyTarget* target = nullptr;
    {
        std::lock_guard lock(targetsLock);
        auto it = targets.find(callback);
        if (it != targets.end()) target = it->second;
    }
    // A target unregistered before delivery is not found and gets nothing.
    if (target) target->mciNotify(code, device);
}

}  // namespace

DWORD_PTR mciRegisterTarget(MciNotifyTarget* target) {
    if (!target) return 0;
    std::lock_guard lock(targetsLock);
    const DWORD_PTR callback = nextCallback++;
    targets.emplace(callback, target);
    return callback;
}

void mciUnregisterTarget(DWORD_PTR callback) {
    std::lock_guard lock(targetsLock);
    targets.erase(callback);
}

namespace mci {

void postNotify(DWORD_PTR callback, DWORD code, MCIDEVICEID device) {
    QCoreApplication* app = QCoreApplication::instance();
    if (callback == 0 || !app || QCoreApplication::closingDown()) return;
    QMetaObject::invokeMethod(
        app, [callback, code, device] { deliver(callback, code, device); }, Qt::QueuedConnection);
}

}  // namespace mci
