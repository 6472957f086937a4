/*
 * Implements the test helpers: each command wrapper fills the matching parameter block, sends it
 * through mciSendCommand and returns either the error or the value the command wrote into the
 * block. The fixture gives every test a fresh folder named after its suite and test under one base
 * folder, and points XDG_CONFIG_HOME at it. TearDown closes every device, runs the event loop
 * briefly, then fails the test on each logged engine error unless the test asked for them. main
 * makes the QCoreApplication before any test runs.
 */
#include "MciTestSupport.h"

#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "mci/EngineLog.h"

namespace mcitest {

std::string media(const std::string& name) {
    const char* dir = std::getenv("VURO_TEST_MEDIA");
    // Without VURO_TEST_MEDIA the folder is relative to the working directory, e.g.
    // media("tone2s.wav") gives "test-media/tone2s.wav".
    return std::string(dir ? dir : "test-media") + "/" + name;
}

MCIERROR openElement(const std::string& path, MCIDEVICEID& id, DWORD flags, DWORD_PTR callback) {
    MCI_OPEN_PARMS p;
    p.dwCallback = callback;
    p.lpstrElementName = path.c_str();
    const MCIERROR error =
        mciSendCommand(0, MCI_OPEN, flags | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&p));
    // The id is copied from the block whether or not the open succeeded, so callers check the
    // returned error before using it.
    id = p.wDeviceID;
    return error;
}

DWORD_PTR status(MCIDEVICEID id, DWORD item) {
    MCI_STATUS_PARMS p;
    p.dwItem = item;
    const MCIERROR error =
        mciSendCommand(id, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&p));
    // A failed status only records a non-fatal failure and still returns dwReturn, so the test
    // carries on with that value.
    EXPECT_EQ(error, 0u) << "status item " << item;
    return p.dwReturn;
}

DWORD capability(MCIDEVICEID id, DWORD item) {
    MCI_GETDEVCAPS_PARMS p;
    p.dwItem = item;
    const MCIERROR error = mciSendCommand(id, MCI_GETDEVCAPS, MCI_WAIT | MCI_GETDEVCAPS_ITEM,
                                          reinterpret_cast<DWORD_PTR>(&p));
    EXPECT_EQ(error, 0u) << "capability item " << item;
    return p.dwReturn;
}

MCIERROR simple(MCIDEVICEID id, DWORD message, DWORD flags, DWORD_PTR callback) {
    MCI_GENERIC_PARMS p;
    p.dwCallback = callback;
    return mciSendCommand(id, message, flags, reinterpret_cast<DWORD_PTR>(&p));
}

MCIERROR play(MCIDEVICEID id, DWORD flags, DWORD_PTR callback) {
    MCI_PLAY_PARMS p;
    p.dwCallback = callback;
    return mciSendCommand(id, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&p));
}

MCIERROR seek(MCIDEVICEID id, DWORD to, DWORD flags, DWORD_PTR callback) {
    MCI_SEEK_PARMS p;
    p.dwCallback = callback;
    p.dwTo = to;
    // MCI_TO is always added, so every seek through this helper goes to dwTo.
    return mciSendCommand(id, MCI_SEEK, flags | MCI_TO, reinterpret_cast<DWORD_PTR>(&p));
}

void MciTest::SetUp() {
    // The folder the test run was given, taken once: each test gets a folder of its own in it.
    static const std::string base = [] {
        const char* dir = std::getenv("XDG_CONFIG_HOME");
        // The initializer runs once, before the first SetUp changes XDG_CONFIG_HOME, so later
        // tests still nest under the run's own base and not inside the previous test's folder; an
        // unset or empty variable falls back to a folder named with the process id.
        return dir && *dir ? std::string(dir) : "/tmp/vuro-mci-test-" + std::to_string(::getpid());
    }();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    configDir_ = base + "/" + info->test_suite_name() + "." + info->name();
    // Clears whatever an earlier run of the same test left there.
    std::filesystem::remove_all(configDir_);
    std::filesystem::create_directories(configDir_);
    ::setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
    // Discards errors logged before this test, so TearDown judges only this test's errors.
    mci::takeEngineErrors();
}

void MciTest::TearDown() {
    mciCloseAll();
    runFor(20ms);  // deliver what the close posted, to nobody
    const std::vector<std::string> errors = mci::takeEngineErrors();
    // Set through expectEngineErrors; the errors are still taken above, so they never reach the
    // next test.
    if (!engineErrorsExpected_) {
        for (const std::string& line : errors) {
            // The null audio output of libmpv 0.35 keeps its pause flag across a seek and
            // complains when it starts again; a quirk of that output, not of the device.
            if (line.starts_with("ao/null: illegal state")) continue;
            ADD_FAILURE() << "engine error: " << line;
        }
    }
}

SavedEnvironment::SavedEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // An unset variable is kept as nullopt, distinct from one set to an empty string.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
}

SavedEnvironment::~SavedEnvironment() {
    for (const auto& [name, value] : saved_) {
        // Restores each variable that had a value and unsets each that had none.
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

}  // namespace mcitest

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
