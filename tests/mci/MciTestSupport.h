// Shared pieces of the MCI tests: a Qt event loop, a recording notification target, media paths,
// and a fixture with a private profile folder that closes every device after each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EventLoopWait.h"
#include "mci/mci.h"

namespace mcitest {

using namespace std::chrono_literals;

// $VURO_TEST_MEDIA/name.
std::string media(const std::string& name);

using testwait::runFor;
using testwait::runUntil;

struct Notification {
    DWORD code;
    MCIDEVICEID device;
    bool operator==(const Notification&) const = default;
};

class RecordingTarget : public MciNotifyTarget {
  public:
    RecordingTarget() : callback_(mciRegisterTarget(this)) {}
    ~RecordingTarget() override { unregister(); }
    void unregister() {
        if (callback_) mciUnregisterTarget(callback_);
        callback_ = 0;
    }
    DWORD_PTR callback() const { return callback_; }
    void mciNotify(DWORD code, MCIDEVICEID device) override { received.push_back({code, device}); }
    bool waitForCount(size_t count, std::chrono::milliseconds limit = 5000ms) {
        return runUntil([&] { return received.size() >= count; }, limit);
    }
    std::vector<Notification> received;

  private:
    DWORD_PTR callback_;
};

// Opens `path` by extension; returns the error and sets `id`.
MCIERROR openElement(const std::string& path, MCIDEVICEID& id, DWORD flags = MCI_WAIT,
                     DWORD_PTR callback = 0);
DWORD_PTR status(MCIDEVICEID id, DWORD item);
DWORD capability(MCIDEVICEID id, DWORD item);
MCIERROR simple(MCIDEVICEID id, DWORD message, DWORD flags, DWORD_PTR callback = 0);
MCIERROR play(MCIDEVICEID id, DWORD flags, DWORD_PTR callback = 0);
MCIERROR seek(MCIDEVICEID id, DWORD to, DWORD flags = MCI_WAIT, DWORD_PTR callback = 0);

// Puts the named environment variables back as they were at its making when it goes.
class SavedEnvironment {
  public:
    explicit SavedEnvironment(std::initializer_list<const char*> names);
    ~SavedEnvironment();
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A private profile folder (XDG_CONFIG_HOME) per test; closes every device after the test and,
// unless a test expects engine errors, fails on an error logged by the engine.
class MciTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void expectEngineErrors() { engineErrorsExpected_ = true; }
    std::string configDir_;

  private:
    bool engineErrorsExpected_ = false;
};

}  // namespace mcitest
