#include "player/BeatTimer.h"

EventLoopTimer::EventLoopTimer(std::chrono::milliseconds interval) {
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onBeat) onBeat();
    });
}

// Starting a running timer would restart its interval: the beat goes on instead.
void EventLoopTimer::start() {
    if (!timer_.isActive()) timer_.start();
}

std::unique_ptr<BeatTimer> makeEventLoopTimer(std::chrono::milliseconds interval) {
    return std::make_unique<EventLoopTimer>(interval);
}
