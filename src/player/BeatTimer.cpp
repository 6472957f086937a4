#include "player/BeatTimer.h"

#include <QTimer>

namespace {

class EventLoopTimer : public BeatTimer {
  public:
    explicit EventLoopTimer(std::chrono::milliseconds interval) {
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onBeat) onBeat();
        });
    }
    // Starting a running timer would restart its interval: the beat goes on instead.
    void start() override {
        if (!timer_.isActive()) timer_.start();
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<BeatTimer> makeEventLoopTimer(std::chrono::milliseconds interval) {
    return std::make_unique<EventLoopTimer>(interval);
}
