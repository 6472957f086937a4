// A main window on fake services, with ticks driven by the test.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "Fakes.h"
#include "player/TVP2.h"
#include "player/VuroApplication.h"

class PlayerTest : public ::testing::Test {
  protected:
    FakeMci mci;
    MediaSystem media{mci};
    FakeVolume volume;
    FakeShare share;
    FakeDialogs dialogs;
    std::unique_ptr<TVP2> window;

    void start(std::vector<std::string> arguments = {},
               std::string programPath = "/opt/vuro/vuro") {
        auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
        app->errorReporter = [this](const QString& text) { dialogs.errorBox(text); };
        window = std::make_unique<TVP2>(
            TVP2Services{media, volume, share, dialogs, programPath, std::move(arguments)});
    }
    // Notifications the fake device still has queued die with it: deliver them while it lives.
    void TearDown() override {
        window.reset();
        settle();
    }

    void setList(const std::vector<std::string>& entries) { window->replaceList(entries); }
    // Delivers the notifications the device has posted.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // One tick of Tm1, as the timer gives it: none while it is disabled.
    void tick() {
        if (window->Tm1Enabled()) window->Tm1Timer();
        settle();
    }
    std::string label(QLabel* l) const { return l->text().toStdString(); }
};

// main() for the player's test programs: one application object, headless.
#define VURO_PLAYER_TEST_MAIN()                  \
    int main(int argc, char** argv) {            \
        qputenv("QT_QPA_PLATFORM", "offscreen"); \
        VuroApplication app(argc, argv);         \
        ::testing::InitGoogleTest(&argc, argv);  \
        return RUN_ALL_TESTS();                  \
    }
