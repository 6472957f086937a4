// Pieces of the sequencer that need no window.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds as h:m:s, each number plain decimal without leading zeros ("1:2:5").
std::string TimeText(int32_t ms);

// Where the progress marker stands for a fraction f of the track played.
struct ProgressMark {
    int64_t percent;  // the caption's number
    int64_t left;     // the marker's left edge on the seek bar
};
ProgressMark progressMark(double f);
