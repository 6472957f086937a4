// The engine's timers, given to it rather than made by it, so that a test steps the sequencer's
// beat itself instead of waiting for it.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class BeatTimer {
  public:
    virtual ~BeatTimer() = default;
    virtual void start() = 0;  // a running timer keeps its beat
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    std::function<void()> onBeat;
};

using BeatTimerFactory = std::function<std::unique_ptr<BeatTimer>(std::chrono::milliseconds)>;

// A timer of the event loop of the thread that makes it.
class EventLoopTimer : public BeatTimer {
  public:
    explicit EventLoopTimer(std::chrono::milliseconds interval);
    void start() override;
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    QTimer& timer() { return timer_; }  // for a benchmark that times its events

  private:
    QTimer timer_;
};

std::unique_ptr<BeatTimer> makeEventLoopTimer(std::chrono::milliseconds interval);
