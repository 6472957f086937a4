// The main panel: hot regions of the main picture (from the skin table), their hints and cursors,
// the transport buttons, and dragging the borderless window by any other place.
#include <QGuiApplication>
#include <QLabel>
#include <QWindow>

#include "player/Rounding.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {

Qt::CursorShape cursorOf(const Control& c) {
    return c.cursor == RegionCursor::SizeHorizontal ? Qt::SizeHorCursor : Qt::PointingHandCursor;
}

}  // namespace

void TVP2::mainboardMouseMove(int X, int Y) {
    showhint->setText(kIdleHint);
    mainboard->setCursor(Qt::ArrowCursor);
    if (core_.dragging()) {
        const auto [dx, dy] = core_.dragOffset(X, Y);
        move(x() + dx, y());
        move(x(), y() + dy);
    }
    const Control* c = regionAt(SkinPicture::Main, X, Y);
    // The seek bar is live only while a track is open.
    if (c && (c->id != RegionId::Seek || core_.trackOpen())) {
        const bool loopOn = c->id == RegionId::Loop && core_.looping();
        showhint->setText(loopOn ? shownText(kLoopOnHint) : skinText(c->hint));
        mainboard->setCursor(cursorOf(*c));
    }
    Label1->setText(QString::number(X));
    Label2->setText(QString::number(Y));
}

void TVP2::mainboardMouseDown(Qt::MouseButton, int X, int Y) {
    const Control* c = regionAt(SkinPicture::Main, X, Y);
    const auto on = [c](RegionId id) { return c && c->id == id; };
    if (on(RegionId::Seek)) {
        const double fraction = divide(X - kSeekLeft, kSeekWidth);
        ask([&](PlayerCore& core) { return core.seekTo(fraction); });
        if (onSeeked) onSeeked();
    }
    if (on(RegionId::Playlist)) listpan->show();
    if (on(RegionId::Close)) close();
    if (kButtonRow.contains(Y)) {
        if (c) pressButton(c->id);
    } else if (!core_.dragging()) {
        core_.beginDrag(X, Y);
        // A Wayland compositor moves windows itself and ignores the client's own moves.
        if (QGuiApplication::platformName().startsWith("wayland") && windowHandle()) {
            windowHandle()->startSystemMove();
        }
    }
}

void TVP2::pressButton(RegionId button) {
    switch (button) {
        case RegionId::Loop:
            return ask([](PlayerCore& core) { core.toggleLoop(); });
        case RegionId::Previous:
            return ask([](PlayerCore& core) { core.previous(); });
        case RegionId::Next:
            return ask([](PlayerCore& core) { core.next(); });
        case RegionId::Stop:
            return ask([](PlayerCore& core) { core.stop(); });
        case RegionId::Play:
            return ask([](PlayerCore& core) { core.play(); });
        case RegionId::Pause:
            return ask([](PlayerCore& core) { core.pause(); });
        case RegionId::Open:
            if (runOpenDialog()) ask([&](PlayerCore& core) { return core.openFiles(OD.Files); });
            return;
        default:
            return;
    }
}

void TVP2::seekBy(int32_t ms) {
    ask([ms](PlayerCore& core) { core.seekBy(ms); });
    if (onSeeked) onSeeked();
}

void TVP2::mainboardMouseUp() { core_.endDrag(); }

void TVP2::showminiMouseMove() { showhint->setText(skinText(control(RegionId::Minimise).hint)); }

void TVP2::showminiClick() { showMinimized(); }

void TVP2::showhintClick() {
    dialogs().informationBox(this, shownText(kApplicationTitle),
                             shownText(kVersionLine) + "\r" + "rarivadari.26 VARIVARODO");
}

// Runs OD as it is set at this moment; a confirmed choice becomes its Files and FileName.
bool TVP2::runOpenDialog() {
    OpenDialogRequest request{OD.Title, OD.Filter, OD.Options, OD.FileName};
    const auto chosen = dialogs().openFiles(this, request);
    if (!chosen || chosen->empty()) return false;
    OD.Files = *chosen;
    OD.FileName = OD.Files.front();
    return true;
}
