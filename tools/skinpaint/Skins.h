// The three pictures the player ships, painted from the layout tables.
#pragma once

#include <QImage>
#include <QPainter>
#include <string_view>

#include "platform/skin/SkinLayout.h"

// withControls false leaves out the controls of the layout tables (and their symbols and
// captions), so that a test can see exactly which pixels the controls paint.
// scale 2 paints the same geometry at twice the detail (twice the pixels each way, texts and
// edges drawn at that resolution), for screens with a device pixel ratio of 2; the image carries
// that ratio.
QImage paintMainSkin(bool withControls = true, int scale = 1);
QImage paintPlaylistSkin(bool withControls = true, int scale = 1);
// A square of size x size logical pixels, transparent around the tile.
QImage paintIcon(int size, int scale = 1);

// Both pictures as the window stacks them, with stand-ins for the widgets laid over them.
QImage paintMockup();
// Each picture with those stand-ins, at the painter's origin; scale as for the pictures.
void paintMainWithWidgets(QPainter& p, int scale);
void paintPlaylistWithWidgets(QPainter& p, int scale);

// The user's guide: both faces side by side, the Chinese one and the English one painted with
// the texts of catalogue (vuro_en.qm), each with every hot region outlined and numbered and a
// few widgets lettered, and a legend of what each does (English, with the hint each face shows).
// Drawn at twice the detail, for a README read on any screen.
QImage paintGuide(const QString& catalogue);

// The panel of a layout table with that name; the tables are fixed, so a missing name is a
// programming error caught by the layout test.
template <size_t N>
constexpr const PixelRect& panelRect(const Panel (&panels)[N], std::string_view name) {
    for (const Panel& p : panels)
        if (name == p.name) return p.rect;
    return panels[0].rect;
}
