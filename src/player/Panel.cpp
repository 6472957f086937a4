// The main panel: hot regions of the main picture, their hints and cursors, the transport
// buttons, and dragging the borderless window by any other place.
#include "player/Panel.h"

#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>

#include "player/PlayerState.h"
#include "player/Rounding.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {

// Bounds are strict; a region marked "maxInclusive" takes its right column too.
constexpr PanelRegion kPanelRegions[] = {
    {PanelRegionId::SeekBar, 38, 47, 140, 275, false, "单击这里", Qt::SizeHorCursor},
    {PanelRegionId::Playlist, 52, 62, 131, 140, true, "打开曲目列表", Qt::PointingHandCursor},
    {PanelRegionId::Minimise, 5, 14, 270, 280, false, "最小化", Qt::PointingHandCursor},
    {PanelRegionId::Close, 5, 14, 286, 298, false, "关闭播放器", Qt::PointingHandCursor},
    {PanelRegionId::Loop, 74, 82, 31, 42, false, "循环播放", Qt::PointingHandCursor},
    {PanelRegionId::Previous, 74, 82, 128, 142, false, "上一曲", Qt::PointingHandCursor},
    {PanelRegionId::Stop, 74, 82, 151, 166, false, "停止播放", Qt::PointingHandCursor},
    {PanelRegionId::Play, 74, 82, 180, 211, false, "播放曲目", Qt::PointingHandCursor},
    {PanelRegionId::Pause, 74, 82, 225, 240, false, "暂停播放", Qt::PointingHandCursor},
    {PanelRegionId::Next, 74, 82, 248, 264, false, "下一曲", Qt::PointingHandCursor},
    {PanelRegionId::Open, 74, 82, 272, 285, false, "选择曲目", Qt::PointingHandCursor},
};

const PanelRegion& region(PanelRegionId id) {
    for (const PanelRegion& r : kPanelRegions) {
        if (r.id == id) return r;
    }
    return kPanelRegions[0];
}

bool inside(PanelRegionId id, int x, int y) { return region(id).contains(x, y); }

bool inButtonRow(int y) { return 74 < y && y < 82; }

}  // namespace

bool PanelRegion::contains(int x, int y) const {
    const bool columns = minX < x && (maxInclusive ? x <= maxX : x < maxX);
    return minY < y && y < maxY && columns;
}

std::span<const PanelRegion> panelRegions() { return kPanelRegions; }

const PanelRegion* panelRegionAt(int x, int y, bool trackIsOpen) {
    for (const PanelRegion& r : kPanelRegions) {
        if (r.id == PanelRegionId::SeekBar && !trackIsOpen) continue;
        if (r.contains(x, y)) return &r;
    }
    return nullptr;
}

void TVP2::mainboardMouseMove(int X, int Y) {
    showhint->setText(kIdleHint);
    mainboard->setCursor(Qt::ArrowCursor);
    if (moving) {
        move(x() + X - downX, y());
        move(x(), y() + Y - downY);
    }
    if (const PanelRegion* r = panelRegionAt(X, Y, trackopen != 0)) {
        const bool loopOn = r->id == PanelRegionId::Loop && looping;
        showhint->setText(loopOn ? "停止循环" : r->hint);
        mainboard->setCursor(r->cursor);
    }
    Label1->setText(QString::number(X));
    Label2->setText(QString::number(Y));
}

void TVP2::mainboardMouseDown(Qt::MouseButton, int X, int Y) {
    if (trackopen && inside(PanelRegionId::SeekBar, X, Y)) {
        const double p = divide(X - 140, 135.0) * MP.Length();
        MP.SetPosition(static_cast<int32_t>(roundHalfEven(p)));
        MP.Play();
    }
    if (inside(PanelRegionId::Playlist, X, Y)) listpan->show();
    if (inside(PanelRegionId::Close, X, Y)) close();
    if (inButtonRow(Y)) {
        if (inside(PanelRegionId::Loop, X, Y)) looping = looping ? 0 : -1;
        if (inside(PanelRegionId::Previous, X, Y) && trackopen) {
            MP.SetPosition(MP.Length());
            stepdir = -1;
        }
        if (inside(PanelRegionId::Next, X, Y) && trackopen) {
            MP.SetPosition(MP.Length());
            stepdir = 1;
        }
        if (inside(PanelRegionId::Stop, X, Y) && Tm1Enabled()) {
            MP.Stop();
            MP.SetPosition(0);
            SetTm1Enabled(false);
        }
        if (inside(PanelRegionId::Play, X, Y)) {
            if (trackopen) MP.Play();
            SetTm1Enabled(true);
        }
        if (inside(PanelRegionId::Pause, X, Y) && Tm1Enabled()) {
            MP.Pause();
            SetTm1Enabled(false);
        }
        if (inside(PanelRegionId::Open, X, Y) && runOpenDialog()) {
            ListBox->Clear();
            for (const std::string& file : OD.Files) ListBox->Add(file);
            trackno = 0;
            showname->setText(QFile::decodeName(QByteArray::fromStdString(MP.FileName)));
        }
    } else if (!moving) {
        moving = -1;
        downX = X;
        downY = Y;
        // A Wayland compositor moves windows itself and ignores the client's own moves.
        if (QGuiApplication::platformName().startsWith("wayland") && windowHandle()) {
            windowHandle()->startSystemMove();
        }
    }
}

void TVP2::mainboardMouseUp() {
    if (moving) moving = 0;
}

void TVP2::showminiMouseMove() { showhint->setText("最小化"); }

void TVP2::showminiClick() { showMinimized(); }

void TVP2::showhintClick() {
    dialogs().informationBox(this, kApplicationTitle,
                             QString(kVersionLine) + "\r" + "rarivadari.26 VARIVARODO");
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
