// The three pictures the player ships, painted from the layout tables.
#pragma once

#include <QImage>
#include <string_view>

#include "platform/skin/SkinLayout.h"

// withControls false leaves out the controls of the layout tables (and their symbols and
// captions), so that a test can see exactly which pixels the controls paint.
QImage paintMainSkin(bool withControls = true);
QImage paintPlaylistSkin(bool withControls = true);
QImage paintIcon(int size);  // a square of size x size pixels, transparent around the tile

// Both pictures as the window stacks them, with stand-ins for the widgets laid over them.
QImage paintMockup();

// The panel of a layout table with that name; the tables are fixed, so a missing name is a
// programming error caught by the layout test.
template <size_t N>
constexpr const PixelRect& panelRect(const Panel (&panels)[N], std::string_view name) {
    for (const Panel& p : panels)
        if (name == p.name) return p.rect;
    return panels[0].rect;
}
