/*
 * Receives engine log lines. Every line goes to standard error when VURO_MCI_LOG is set. Error and
 * fatal lines go into one bounded list and warn lines into another, both under one mutex, until
 * takeEngineErrors or takeEngineWarnings empties them.
 */
#include "mci/EngineLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace mci {
namespace {

std::mutex lock;
std::vector<std::string> errors;
std::vector<std::string> warnings;
constexpr size_t kKept = 100;

void keep(std::vector<std::string>& kept, const char* prefix, const char* text) {
    // At 100 entries the oldest is dropped before the new one is added, so the list keeps the
    // latest 100.
    if (kept.size() >= kKept) kept.erase(kept.begin());
    std::string line = std::string(prefix) + ": " + text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    kept.push_back(std::move(line));
}

}  // namespace

void recordEngineLog(const char* level, const char* prefix, const char* text) {
    // The text is printed as given, so its own newline ends the line; the kept copy has trailing
    // newlines removed.
    if (std::getenv("VURO_MCI_LOG")) std::fprintf(stderr, "[mci %s] %s: %s", level, prefix, text);
    const bool error = std::strcmp(level, "error") == 0 || std::strcmp(level, "fatal") == 0;
    // Levels other than error, fatal and warn, including the "info" from logIgnoredFailure, are
    // printed at most.
    if (!error && std::strcmp(level, "warn") != 0) return;
    std::lock_guard guard(lock);
    keep(error ? errors : warnings, prefix, text);
}

void logIgnoredFailure(const std::string& what) {
    recordEngineLog("info", "vuro.mci", (what + "\n").c_str());
}

std::vector<std::string> takeEngineErrors() {
    std::lock_guard guard(lock);
    return std::exchange(errors, {});
}

std::vector<std::string> takeEngineWarnings() {
    std::lock_guard guard(lock);
    return std::exchange(warnings, {});
}

}  // namespace mci
