#include "player/ExitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

#include "player/Logging.h"

namespace {

int wakeWrite = -1;  // written by the handler; async-signal-safe: write() and errno only

void onExitSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

void closeOnExitSignals(QWidget& window) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcPlayer, "exit signals keep their default action: no pipe");
        return;
    }
    wakeWrite = fds[1];
    // Owned by the window: gone with it, so that no signal reaches a window that is destroyed.
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, fd = fds[0]] {
        char byte = 0;
        while (::read(fd, &byte, 1) == 1) {
            qCInfo(lcPlayer, "signal %d: closing", static_cast<int>(byte));
        }
        // A box open at that moment is a window of its own, which would keep the program
        // running; the loops end as well, the box's included.
        if (window.close()) QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
