// The program entry: start the socket layer, the application and the one main window, run the
// message loop until the window closes.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "net/Sockets.h"
#include "platform/mpris/HandOver.h"
#include "platform/volume/PulseWaveOutVolume.h"
#include "player/DesktopBridge.h"
#include "player/ExchangeRules.h"
#include "player/ExitSignals.h"
#include "player/TVP2.h"
#include "player/Texts.h"
#include "player/VuroApplication.h"
#include "share/ShareService.h"

namespace {

// A compositor lets no Wayland client place or move its own window; XWayland does, so prefer
// it when it is there.
void preferXWayland() {
    if (std::getenv("QT_QPA_PLATFORM")) return;
    if (std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

std::string runningProgramPath(const char* argv0) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath().toStdString();
}

// "--new-instance" asks for a window of its own even while a player runs in this session.
bool takeNewInstanceFlag(std::vector<std::string>& arguments) {
    const auto it = std::find(arguments.begin(), arguments.end(), "--new-instance");
    if (it == arguments.end()) return false;
    arguments.erase(it);
    return true;
}

std::optional<std::string> firstArgument(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    return arguments.front();
}

}  // namespace

int main(int argc, char** argv) {
    StartSockets();
    preferXWayland();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool newInstance = takeNewInstanceFlag(arguments);
    const std::string programPath = runningProgramPath(argv[0]);

    int status = 0;
    {
        VuroApplication app(argc, argv);
        // One player per session: the running one takes the file and comes to the front.
        if (!newInstance && handOverToRunningPlayer(firstArgument(arguments))) return 0;
        SystemMciLayer mci;
        PulseWaveOutVolume volume;
        UsershareService share;
        QtDialogs dialogs;
        TVP2 window(TVP2Services{mci, volume, share, dialogs, programPath, arguments});
        DesktopBridge desktop(window);
        closeOnExitSignals(window);
        // Two starts at once (a file manager opening several files) both found no player; the
        // one that did not get the name hands its file to the one that did.
        if (!desktop.publish() && !newInstance &&
            handOverToRunningPlayer(firstArgument(arguments))) {
            return 0;
        }
        window.show();
        // A file named on the command line starts before the window is first drawn, not one
        // timer interval after: the first tick is brought forward, the later ones keep Tm1's beat.
        // The window is shown first, so that a file that cannot be opened is told over it.
        if (window.Tm1Enabled()) runHandler([&] { window.Tm1Timer(); });
        // After the first sound has started: asks the share service, which takes a moment.
        QTimer::singleShot(0, &window, [&share] { removeLeftoverShare(share); });
        status = app.exec();
    }
    closeAllMediaDevices();
    StopSockets();
    return status;
}
