/*
 * Runs the Qt event loop in short slices until a condition holds or a time limit passes.
 */
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testwait {

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

void runFor(std::chrono::milliseconds time) {
    QElapsedTimer timer;
    timer.start();
    // The extra second keeps runUntil's own limit from ending the wait before `time` has passed.
    runUntil([&] { return timer.elapsed() >= time.count(); }, time + 1000ms);
}

}  // namespace testwait
