// Runs a helper program (Samba's `net`, a test's client) from an argument vector: no shell ever
// sees a path or a name, so neither can be read as shell syntax.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ProgramResult {
    bool started = false;   // false: the program could not be run at all
    bool timedOut = false;  // killed after the time limit
    int exitStatus = -1;    // the exit status when it ended by itself, else -1
    std::string out;        // standard output, cut at a bounded size
    std::string err;        // standard error, cut at a bounded size

    bool ok() const { return started && !timedOut && exitStatus == 0; }
};

// Runs argv[0] (searched in PATH) with standard input from /dev/null, capturing both outputs.
// Blocks the calling thread until the program ends or `limit` has passed, then kills it. Only
// descriptors 0-2 reach the child. Safe to call from any thread.
ProgramResult runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
