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
constexpr size_t kKept = 100;

}  // namespace

void recordEngineLog(const char* level, const char* prefix, const char* text) {
    if (std::getenv("VURO_MCI_LOG")) std::fprintf(stderr, "[mci %s] %s: %s", level, prefix, text);
    if (std::strcmp(level, "error") != 0 && std::strcmp(level, "fatal") != 0) return;
    std::lock_guard guard(lock);
    if (errors.size() >= kKept) errors.erase(errors.begin());
    std::string line = std::string(prefix) + ": " + text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    errors.push_back(std::move(line));
}

std::vector<std::string> takeEngineErrors() {
    std::lock_guard guard(lock);
    return std::exchange(errors, {});
}

}  // namespace mci
