// The player's log: failures it ignores on purpose (a command string a device refused, a share
// that was not there to remove) leave one line here, so that a user's report can show them.
// Off by default; QT_LOGGING_RULES="vuro.*.info=true" shows them (docs/PLATFORM-NOTES.md).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
