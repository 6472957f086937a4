// The main panel: hot regions of the main picture (from the skin table), their hints and cursors,
// the transport buttons, the seek bar, and dragging the borderless window by any other place.
#include <QGuiApplication>
#include <QLabel>
#include <QWindow>

#include "player/Rounding.h"
#include "player/TVP2.h"
#include "player/Texts.h"
#include "player/VuroApplication.h"

namespace {

Qt::CursorShape cursorOf(const Control& c) {
    return c.cursor == RegionCursor::SizeHorizontal ? Qt::SizeHorCursor : Qt::PointingHandCursor;
}

}  // namespace

void TVP2::mainboardMouseMove(int X, int Y) {
    showhint->setText(kIdleHint);
    mainboard->setCursor(Qt::ArrowCursor);
    if (engine_.dragging()) {
        const auto [dx, dy] = engine_.dragOffset(X, Y);
        move(x() + dx, y());
        move(x(), y() + dy);
    }
    const Control* c = regionAt(SkinPicture::Main, X, Y);
    // The seek bar is live only while a track is open.
    if (c && (c->id != RegionId::Seek || engine_.trackOpen())) {
        const bool loopOn = c->id == RegionId::Loop && engine_.looping();
        showhint->setText(loopOn ? shownText(kLoopOnHint) : skinText(c->hint));
        mainboard->setCursor(cursorOf(*c));
    }
    Label1->setText(QString::number(X));
    Label2->setText(QString::number(Y));
}

void TVP2::mainboardMouseDown(Qt::MouseButton, int X, int Y) {
    const Control* c = regionAt(SkinPicture::Main, X, Y);
    const auto on = [c](RegionId id) { return c && c->id == id; };
    if (on(RegionId::Seek)) engine_.seekToFraction(divide(X - kSeekLeft, kSeekWidth));
    if (on(RegionId::Playlist)) listpan->show();
    if (on(RegionId::Close)) close();
    if (kButtonRow.contains(Y)) {
        if (!c) return;
        if (const auto command = commandForRegion(c->id)) {
            engine_.run(*command);
        } else if (c->id == RegionId::Open && runOpenDialog()) {
            engine_.openFiles(OD.Files);
        }
    } else if (!engine_.dragging()) {
        engine_.beginDrag(X, Y);
        // A Wayland compositor moves windows itself and ignores the client's own moves.
        if (QGuiApplication::platformName().startsWith("wayland") && windowHandle()) {
            windowHandle()->startSystemMove();
        }
    }
}

void TVP2::send(PlayerCommand command) {
    runHandler([&] { engine_.run(command); });
}

void TVP2::mainboardMouseUp() { engine_.endDrag(); }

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
