// The playlist panel: its five hot regions with their hints and cursors, and the list editing
// regions (close, add, delete). Choose and save are in PlaylistFiles.cpp.
#include <QLabel>

#include "player/PlayerState.h"
#include "player/TVP2.h"
#include "player/Texts.h"

namespace {

enum class PlaylistRegionId { Close, Delete, Add, Choose, Save };

struct PlaylistRegion {
    PlaylistRegionId id;
    int minY, maxY, minX, maxX;  // all strict
    const char* hint;
    bool contains(int x, int y) const { return minY < y && y < maxY && minX < x && x < maxX; }
};

// In the order the handlers test them. They do not overlap, so at most one matches.
constexpr PlaylistRegion kPlaylistRegions[] = {
    {PlaylistRegionId::Close, 5, 14, 286, 298, "关闭曲目列表"},
    {PlaylistRegionId::Delete, 180, 187, 63, 78, "删除当前曲目"},
    {PlaylistRegionId::Add, 180, 187, 34, 50, "添加曲目"},
    {PlaylistRegionId::Choose, 180, 187, 92, 110, "选择播放列表"},
    {PlaylistRegionId::Save, 180, 187, 122, 139, "存储播放列表"},
};

const PlaylistRegion* playlistRegionAt(int x, int y) {
    for (const PlaylistRegion& r : kPlaylistRegions) {
        if (r.contains(x, y)) return &r;
    }
    return nullptr;
}

}  // namespace

void TVP2::playlistMouseMove(int X, int Y) {
    showhint->setText(kIdleHint);
    playlist->setCursor(Qt::ArrowCursor);
    if (const PlaylistRegion* r = playlistRegionAt(X, Y)) {
        showhint->setText(r->hint);
        playlist->setCursor(Qt::PointingHandCursor);
    }
    Label1->setText(QString::number(X));
    Label2->setText(QString::number(Y));
}

// Every button acts alike.
void TVP2::playlistMouseDown(Qt::MouseButton, int X, int Y) {
    const PlaylistRegion* r = playlistRegionAt(X, Y);
    if (!r) return;
    switch (r->id) {
    case PlaylistRegionId::Close:
        listpan->hide();
        break;
    case PlaylistRegionId::Delete:
        if (const int selected = ListBox->ItemIndex(); selected >= 0) {
            ListBox->Delete(selected);
            // The toolkit would select the next entry; a second press must not delete it unseen.
            ListBox->SetItemIndex(-1);
        }
        break;
    case PlaylistRegionId::Add:
        if (runOpenDialog()) {
            ListBox->Clear();
            for (const std::string& file : OD.Files) ListBox->Add(file);
        }
        break;
    case PlaylistRegionId::Choose:
        playlistChoose();
        break;
    case PlaylistRegionId::Save:
        playlistSave();
        break;
    }
}
