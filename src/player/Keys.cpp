// Keys on the main window and the playlist panel: each sends the command its binding names, as
// the region of the same name does.
#include <QShortcut>

#include "player/TVP2.h"

void TVP2::buildKeys() {
    for (const KeyBinding& binding : keyBindings()) {
        auto* shortcut = new QShortcut(QKeySequence(binding.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        const PlayerCommand command = binding.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { send(command); });
    }
}
