// SIGTERM, SIGINT and SIGHUP (a session that logs out, a terminal that closes, `kill`) end the
// player as its close region does: the window closes, the message loop ends, and what the window
// undoes as it goes (the broadcast share above all) is undone. Without this the default action
// ends the process at once and a guest can still read the shared folder afterwards.
#pragma once

class QWidget;

// Installs the handlers for the life of the program; a signal closes window. The handler only
// writes a byte to a pipe that the message loop watches. A second signal of the same kind, should
// the closing itself hang, ends the process as the default action does.
void closeOnExitSignals(QWidget& window);
