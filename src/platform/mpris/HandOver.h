// One player per session: a player starting while another runs in the same session hands its
// file to that one and ends.
//
// Threads: any, once a QCoreApplication exists. Blocks for at most the budget.
#pragma once

#include <chrono>
#include <optional>
#include <string>

// When org.mpris.MediaPlayer2.vuro is owned on the session bus: asks its owner to open file (a
// path, absolute or relative to the working folder, a \\host\share\... path, or a file:// or
// smb:// URI), then to raise its window, and returns true once the owner has taken the file
// (or, without a file, the raise). Returns false, so that the caller starts as usual, when
// there is no session bus, no owner, or no answer within budget.
bool handOverToRunningPlayer(const std::optional<std::string>& file,
                             std::chrono::milliseconds budget = std::chrono::milliseconds(250));
