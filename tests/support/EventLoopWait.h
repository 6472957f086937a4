// Waiting in a test for what the Qt event loop delivers (notifications, queued effects): the loop
// runs while the test waits, and a wait ends as soon as its condition holds.
#pragma once

#include <chrono>
#include <functional>

namespace testwait {

using namespace std::chrono_literals;

// Runs the Qt event loop until `done` or `limit`; returns `done()`.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms);

// Runs the Qt event loop for `time`, for checks that something does not happen.
void runFor(std::chrono::milliseconds time);

}  // namespace testwait
