// The hot regions of the main picture, as data, so that the handlers and the tests walk the same
// table.
#pragma once

#include <Qt>
#include <span>

enum class PanelRegionId { SeekBar, Playlist, Minimise, Close, Loop, Previous, Stop, Play, Pause,
                           Next, Open };

struct PanelRegion {
    PanelRegionId id;
    int minY, maxY, minX, maxX;  // strict bounds...
    bool maxInclusive;           // ...except X <= maxX where this is set
    const char* hint;            // shown in the status box over the region
    Qt::CursorShape cursor;
    bool contains(int x, int y) const;
};

std::span<const PanelRegion> panelRegions();

// The region under (x, y) for hints and cursors; the seek bar counts only while a track is open.
const PanelRegion* panelRegionAt(int x, int y, bool trackIsOpen);
