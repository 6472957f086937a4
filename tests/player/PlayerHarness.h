// The engine and the main window over it, on fake services: on the fake media layer with timers
// the test steps (PlayerTest), or on the real MCI library with the event loop's timers
// (RealPlayerTest).
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <memory>

#include "EventLoopWait.h"
#include "Fakes.h"
#include "player/PlayerEngine.h"
#include "player/TVP2.h"
#include "player/VuroApplication.h"

// The media layer a player is made on: the fake layer, or the real library.
struct SystemLibrary {};
inline std::unique_ptr<MediaSystem> mediaOn(FakeMci& fake) {
    return std::make_unique<MediaSystem>(fake);
}
inline std::unique_ptr<MediaSystem> mediaOn(SystemLibrary&) { return MediaSystem::openSystem(); }

template <class Layer, class Volume = FakeVolume>
class WindowOn : public ::testing::Test {
  protected:
    Layer mci;
    std::unique_ptr<MediaSystem> media = mediaOn(mci);
    Volume volume;
    FakeShare share;
    FakeDialogs dialogs;
    std::unique_ptr<PlayerEngine> engine;
    std::unique_ptr<TVP2> window;

    // As the program starts: the engine, the window over it, then the engine's start-up.
    void makePlayer(std::vector<std::string> arguments, std::string programPath,
                    BeatTimerFactory timers) {
        window.reset();  // a second start in one test: the old window goes before its engine
        engine.reset();
        auto* app = qobject_cast<VuroApplication*>(QCoreApplication::instance());
        app->errorReporter = [this](const QString& text) { dialogs.errorBox(text); };
        engine = std::make_unique<PlayerEngine>(
            EngineServices{*media, volume, share, std::move(programPath), std::move(timers)});
        window = std::make_unique<TVP2>(*engine, dialogs);
        engine->start(arguments);
    }
    // Notifications the device still has queued die with it: deliver them while it lives.
    void TearDown() override {
        window.reset();
        engine.reset();
        settle();
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::string label(QLabel* l) const { return l->text().toStdString(); }
};

class PlayerTest : public WindowOn<FakeMci> {
  protected:
    void start(std::vector<std::string> arguments = {},
               std::string programPath = "/opt/vuro/vuro") {
        makePlayer(std::move(arguments), std::move(programPath), steppedTimer);
    }
    void setList(const std::vector<std::string>& entries) { engine->replaceList(entries); }
    // One tick of Tm1, as the timer gives it: none while it is disabled.
    void tick() {
        if (engine->Tm1Enabled()) engine->Tm1Timer();
        settle();
    }
};

class RealPlayerTest : public WindowOn<SystemLibrary> {
  protected:
    void start(std::vector<std::string> arguments = {}) {
        makePlayer(std::move(arguments), "/opt/vuro/vuro", makeEventLoopTimer);
        window->show();
    }
};

// main() for the player's test programs: one application object, headless.
#define VURO_PLAYER_TEST_MAIN()                  \
    int main(int argc, char** argv) {            \
        qputenv("QT_QPA_PLATFORM", "offscreen"); \
        VuroApplication app(argc, argv);         \
        ::testing::InitGoogleTest(&argc, argv);  \
        return RUN_ALL_TESTS();                  \
    }
