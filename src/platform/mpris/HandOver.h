// One player per session: a player starting while another runs in the same session hands its
// files to that one and ends.
//
// The hand-over is a call of its own beside MPRIS (OpenUri takes one URI and no time): it carries
// every file, and the moment the new start began to wait together with how long it waits. The
// running player takes it only within that wait (HandOverReceiver), so that a player that was
// stopped (SIGSTOP, a debugger, a hung disk) and resumes later does not replace its list with
// files that the new start, having given up, already plays in a window of its own.
//
// This side needs only libdbus, no Qt: `vuro` hands files over before loading anything else.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* handOverPlayerName = "org.mpris.MediaPlayer2.vuro";
inline constexpr const char* handOverObjectPath = "/io/github/vuro/HandOver";
inline constexpr const char* handOverInterface = "io.github.vuro.HandOver1";

// How much longer than its wait a new start listens for the answer: a hand-over taken at the
// last moment of the wait still has its answer to send.
inline constexpr std::chrono::milliseconds handOverAnswerGrace{50};

// When handOverPlayerName is owned on the session bus: asks its owner to take files (in order;
// paths, absolute or relative to the working folder, \\host\share\... paths, or file:// or
// smb:// URIs) and come to the front, and returns true once it has taken them (no files: it came
// to the front). Returns false, so that the caller starts as usual, when there is no session
// bus, no owner, or no answer within wait (plus handOverAnswerGrace); past that the running
// player no longer takes this hand-over, so the caller may open its own window at once.
//
// Threads: any. Blocks for at most wait + handOverAnswerGrace once connected to the bus.
bool handOverToRunningPlayer(const std::vector<std::string>& files,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(250));

// The clock both sides read: the boot clock in microseconds, which counts suspended time and is
// the same for every process of the machine.
int64_t handOverClockUs();

// Whether a hand-over that began at sentAtUs and waits waitUs may still be taken at nowUs.
bool handOverStillWanted(int64_t sentAtUs, int64_t waitUs, int64_t nowUs);
