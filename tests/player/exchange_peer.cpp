// A second player for the exchange tests: the real window on the real MCI library, the real
// usershare service (VURO_SMB_CONF names its server) and real sockets, in a process of its own
// because the player state is program-wide.
//
//   exchange_peer <clip>     plays the clip, as when started from a file association
// Standard input, one command a line:
//   send                     chooses "广播", then writes "netpath <netpath>"
//   receive <host>           chooses "接收" and types host into the input box
//   quit                     closes the window (end of input does too)
//   crash                    ends the process at once, as a crash or a killed session does
// SIGTERM, SIGINT and SIGHUP close the window as the player's own entry has them do.
// Standard output: "playing <FileName>" when a track opens, "netpath <text>", "message <text>"
// for each message box and "error <text>" for each error box.
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <iostream>

#include "media/MediaSystem.h"
#include "net/Sockets.h"
#include "platform/volume/WaveOutVolume.h"
#include "player/Dialogs.h"
#include "player/ExitSignals.h"
#include "player/TVP2.h"
#include "player/VuroApplication.h"
#include "share/ShareService.h"

namespace {

void say(const std::string& key, const std::string& text) {
    std::cout << key << ' ' << text << std::endl;
}

class ScriptedDialogs : public Dialogs {
  public:
    std::deque<QString> inputs;

    std::optional<std::vector<std::string>> openFiles(QWidget*, const OpenDialogRequest&) override {
        return std::nullopt;
    }
    QString inputBox(const QString&, const QString&, const QString& def) override {
        if (inputs.empty()) return def;
        QString answer = inputs.front();
        inputs.pop_front();
        return answer;
    }
    void messageDialog(const QString& text) override { say("message", text.toStdString()); }
    void informationBox(QWidget*, const QString&, const QString& text) override {
        say("information", text.toStdString());
    }
    void errorBox(const QString& text) override { say("error", text.toStdString()); }
};

// The peer must not change the volume of whatever sound server the machine has.
class SilentVolume : public WaveOutVolume {
  public:
    uint32_t waveOutGetVolume() override { return 0; }
    void waveOutSetVolume(uint32_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: exchange_peer <clip>\n";
        return 2;
    }
    StartSockets();
    int status = 0;
    {
        VuroApplication app(argc, argv);
        const std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
        SilentVolume volume;
        UsershareService share;
        ScriptedDialogs dialogs;
        app.errorReporter = [&](const QString& text) { dialogs.errorBox(text); };
        PlayerEngine engine(EngineServices{*media, volume, share, argv[0]});
        TVP2 window(engine, dialogs);
        engine.start({argv[1]});
        closeOnExitSignals(window);
        window.show();

        QTimer watch;
        int32_t wasOpen = 0;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (engine.trackOpen() && !wasOpen) say("playing", engine.MP.FileName);
            wasOpen = engine.trackOpen();
        });
        watch.start(20);

        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        std::string pending;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                window.close();
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "send") {
                    runHandler([&] { window.N_SendClick(); });
                    engine.settleShareCalls();
                    say("netpath", engine.netPath());
                } else if (line.rfind("receive ", 0) == 0) {
                    dialogs.inputs.push_back(QString::fromStdString(line.substr(8)));
                    runHandler([&] { window.N_ReceiveClick(); });
                } else if (line == "quit") {
                    window.close();
                } else if (line == "crash") {
                    ::kill(::getpid(), SIGKILL);
                }
            }
        });
        status = app.exec();
    }
    closeAllMediaDevices();
    StopSockets();
    return status;
}
