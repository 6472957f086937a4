// Messages of the media engines. With VURO_MCI_LOG set they go to standard error; error-level
// ones are also kept (the last 100) for tests, which fail a run that logged an error.
#pragma once

#include <string>
#include <vector>

namespace mci {

void recordEngineLog(const char* level, const char* prefix, const char* text);

// The error-level messages kept since the last call, oldest first; clears them.
std::vector<std::string> takeEngineErrors();

}  // namespace mci
