// SIGTERM, SIGINT and SIGHUP end the program's loops as closing its window does, also while a
// box is open: the box is a window of its own and would otherwise keep the program running.
// Without the handlers the signal's default action ends this test program.
#include <signal.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "PlayerHarness.h"
#include "player/ExitSignals.h"

TEST(ExitSignals, EndTheProgramWhileABoxIsOpen) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        QWidget window;
        window.show();
        closeOnExitSignals(window);
        bool boxReturned = false;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(50, [number] { ::raise(number); });
            QtDialogs().messageDialog("open while the signal comes");
            boxReturned = true;
        });
        // Nobody closes the box: only the signal may end the loops.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
            QApplication::exit(1);
        });
        guard.start(5000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(boxReturned);
        EXPECT_FALSE(window.isVisible());
    }
}

VURO_PLAYER_TEST_MAIN()
