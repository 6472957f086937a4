// These tests own a session bus of their own: never the desktop's, where a real player may
// hold the name.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Runs the program again inside dbus-run-session unless it already runs there; returns only
// inside it.
inline void runOnPrivateSessionBus(int argc, char** argv) {
    if (std::getenv("VURO_PRIVATE_BUS")) return;
    setenv("VURO_PRIVATE_BUS", "1", 1);
    std::vector<char*> args = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::perror("dbus-run-session");
    std::exit(1);
}
