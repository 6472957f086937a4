// The player program behind `vuro` (installed as vuro-player): start the socket layer, the
// application and the one main window, run the message loop until the window closes.
// `vuro` has already answered --help and --version and tried the hand-over to a running player;
// run by itself this program reads the same command line.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>

#include "media/MediaSystem.h"
#include "net/Sockets.h"
#include "platform/mpris/HandOverReceiver.h"
#include "platform/volume/PulseWaveOutVolume.h"
#include "player/CommandLine.h"
#include "player/DesktopBridge.h"
#include "player/ExchangeRules.h"
#include "player/ExitSignals.h"
#include "player/Language.h"
#include "player/PlaylistFormat.h"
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

// The program the user started: `vuro` names itself when it becomes this player, so that the
// program's folder is the one users see, not the one the player is installed in.
std::string runningProgramPath(const char* argv0) {
    if (const char* front = std::getenv(kFrontProgramVariable)) {
        std::string path = front;
        unsetenv(kFrontProgramVariable);
        if (!path.empty()) return path;
    }
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath().toStdString();
}

bool namesPlaylist(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (isPlaylistFileName(file)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (int status = 0; answeredWithoutWindow(line, status)) return status;
    const std::vector<std::string> files = listEntriesFor(line.files, workingFolder());
    // Media files go into the list as the window is made, so that the first sound waits for
    // nothing; a playlist is read once the window can show what went wrong.
    const bool playlistNamed = namesPlaylist(files);
    StartSockets();
    preferXWayland();
    const std::string programPath = runningProgramPath(argv[0]);

    int status = 0;
    {
        VuroApplication app(argc, argv);
        // The first file opens while the window is made.
        if (!playlistNamed && !files.empty()) openMediaAhead(files.front());
        installLanguage(chooseLanguage());
        const std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
        PulseWaveOutVolume volume;
        UsershareService share;
        QtDialogs dialogs;
        PlayerEngine engine(EngineServices{*media, volume, share, programPath});
        TVP2 window(engine, dialogs);
        engine.start(playlistNamed ? std::vector<std::string>() : files);
        // Later starts hand their files over here; listening before the name is taken, so that
        // no start finds the name without anyone to take its files.
        HandOverReceiver handOvers([&engine, &window](std::vector<std::string> handed) {
            runHandler([&] { engine.openNamedFiles(listEntriesFor(handed, workingFolder())); });
            window.raiseWindow();
        });
        handOvers.listen();
        DesktopBridge desktop(engine, window);
        closeOnExitSignals(window);
        // Two starts at once (a file manager opening several files) both found no player; the
        // one that did not get the name hands its files to the one that did. `vuro` asked before
        // this program was loaded; run by itself, this is where the running player is found.
        if (!desktop.publish() && !line.newInstance && handOverToRunningPlayer(files)) return 0;
        window.show();
        if (playlistNamed) runHandler([&] { engine.openNamedFiles(files); });
        // A file named on the command line starts before the window is first drawn, not one
        // timer interval after: the first tick is brought forward, the later ones keep Tm1's beat.
        // The window is shown first, so that a file that cannot be opened is told over it.
        if (engine.Tm1Enabled()) runHandler([&] { engine.Tm1Timer(); });
        // Well after the first sound has started: asks the share service, which runs a program,
        // on the share calls' thread; the first open's answer has the machine to itself.
        QTimer::singleShot(2000, &engine, [&engine] { engine.removeLeftoverShare(); });
        status = app.exec();
    }
    closeAllMediaDevices();
    StopSockets();
    return status;
}
