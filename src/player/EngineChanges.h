// What one command of the engine changed, gathered while it runs and shown when it is done, in
// one fixed order with the notices last: a notice's box may run the event loop, and by then the
// window already shows everything the command did.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/PlayerEngine.h"

struct PlayerEngine::Changes {
    using Times = std::pair<int32_t, int32_t>;  // position and length, in ms

    bool listChanged = false;
    std::optional<int> deletedRow;
    std::optional<int> selectedRow;
    std::optional<Times> progress;
    bool listEnded = false;
    std::optional<Times> times;
    std::optional<std::string> title;
    std::optional<std::string> track;  // the whole path, shown with its tags
    bool seeked = false;
    std::vector<Notice> notices;

    // Adds what a later part showed; the later value wins.
    void merge(const Changes& later);
    // Only a playing track's progress moved: nothing the remote control needs to hear of.
    bool progressOnly() const;
};
