// Messages of the media engines. With VURO_MCI_LOG set they go to standard error; error-level
// and warning ones are also kept (the last 100 of each) for tests, which fail a run that logged
// an error and look for warnings such as the audio output's underruns.
#pragma once

#include <string>
#include <vector>

namespace mci {

void recordEngineLog(const char* level, const char* prefix, const char* text);

// A failure the library ignores on purpose (an engine command whose result changes nothing for
// the caller): one line, shown with VURO_MCI_LOG, so that a user's report can hold it.
void logIgnoredFailure(const std::string& what);

// The error-level messages kept since the last call, oldest first; clears them.
std::vector<std::string> takeEngineErrors();
// The warning-level messages kept since the last call, oldest first; clears them.
std::vector<std::string> takeEngineWarnings();

}  // namespace mci
