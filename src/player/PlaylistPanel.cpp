// The playlist panel: its five hot regions (from the skin table) with their hints and cursors,
// the list editing regions (close, add, delete) and a click on an entry. Choose and save are in
// PlaylistFiles.cpp.
#include <QLabel>

#include "player/TVP2.h"
#include "player/Texts.h"

void TVP2::playlistMouseMove(int X, int Y) {
    showhint->setText(kIdleHint);
    playlist->setCursor(Qt::ArrowCursor);
    if (const Control* c = regionAt(SkinPicture::Playlist, X, Y)) {
        showhint->setText(skinText(c->hint));
        playlist->setCursor(Qt::PointingHandCursor);
    }
    Label1->setText(QString::number(X));
    Label2->setText(QString::number(Y));
}

// Every button acts alike.
void TVP2::playlistMouseDown(Qt::MouseButton, int X, int Y) {
    const Control* c = regionAt(SkinPicture::Playlist, X, Y);
    if (!c) return;
    switch (c->id) {
        case RegionId::ListClose:
            listpan->hide();
            break;
        case RegionId::ListDelete:
            engine_.deleteRow(ListBox->ItemIndex());
            break;
        case RegionId::ListAdd:
            if (runOpenDialog()) engine_.replaceList(OD.Files);
            break;
        case RegionId::ListChoose:
            playlistChoose();
            break;
        case RegionId::ListSave:
            playlistSave();
            break;
        default:
            break;
    }
}

void TVP2::ListBoxClick() { engine_.selectRow(ListBox->ItemIndex()); }
