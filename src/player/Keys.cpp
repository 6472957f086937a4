// Keys on the main window and the playlist panel. Each presses the button it names, through the
// same handler as the mouse. Shortcuts sit on the window, so they work over both panels; the list
// box keeps the keys it moves its selection with (Up, Down, Home, End, Page Up, Page Down).
#include <QShortcut>

#include "player/TVP2.h"
#include "player/VuroApplication.h"

namespace {

constexpr int32_t kSeekStepMs = 5000;

}  // namespace

std::span<const KeyBinding> keyBindings() {
    static const KeyBinding bindings[] = {
        {Qt::Key_Space, KeyAction::PlayPause},
        {Qt::Key_Z, KeyAction::Previous},
        {Qt::Key_X, KeyAction::Play},
        {Qt::Key_C, KeyAction::Pause},
        {Qt::Key_V, KeyAction::Stop},
        {Qt::Key_B, KeyAction::Next},
        {Qt::Key_Left, KeyAction::SeekBack},
        {Qt::Key_Right, KeyAction::SeekForward},
        {Qt::Key_L, KeyAction::Loop},
        // Most keyboards have one play key, which desktops report as "play": it toggles.
        {Qt::Key_MediaPlay, KeyAction::PlayPause},
        {Qt::Key_MediaPause, KeyAction::Pause},
        {Qt::Key_MediaTogglePlayPause, KeyAction::PlayPause},
        {Qt::Key_MediaStop, KeyAction::Stop},
        {Qt::Key_MediaPrevious, KeyAction::Previous},
        {Qt::Key_MediaNext, KeyAction::Next},
    };
    return bindings;
}

void TVP2::buildKeys() {
    for (const KeyBinding& binding : keyBindings()) {
        auto* shortcut = new QShortcut(QKeySequence(binding.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        const KeyAction action = binding.action;
        connect(shortcut, &QShortcut::activated, this,
                [this, action] { runHandler([&] { keyPressed(action); }); });
    }
}

void TVP2::keyPressed(KeyAction action) {
    switch (action) {
        case KeyAction::PlayPause:
            return pressButton(core_.playing() ? RegionId::Pause : RegionId::Play);
        case KeyAction::Play:
            return pressButton(RegionId::Play);
        case KeyAction::Pause:
            return pressButton(RegionId::Pause);
        case KeyAction::Stop:
            return pressButton(RegionId::Stop);
        case KeyAction::Previous:
            return pressButton(RegionId::Previous);
        case KeyAction::Next:
            return pressButton(RegionId::Next);
        case KeyAction::Loop:
            return pressButton(RegionId::Loop);
        case KeyAction::SeekBack:
            return seekBy(-kSeekStepMs);
        case KeyAction::SeekForward:
            return seekBy(kSeekStepMs);
    }
}
