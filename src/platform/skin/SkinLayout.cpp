/*
 * Looks things up in the constexpr skin tables by linear scan: controls and overlays pick a
 * picture's table, and control, overlayRect, regionAt and regionLabel search those tables.
 */
#include "platform/skin/SkinLayout.h"

#include <stdexcept>
#include <string>

std::span<const Control> controls(SkinPicture picture) {
    if (picture == SkinPicture::Main) return kMainControls;
    return kPlaylistControls;
}

const Control& control(RegionId id) {
    for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist}) {
        for (const Control& c : controls(picture)) {
            if (c.id == id) return c;
        }
    }
    // An id found in neither table yields the first main control.
    return kMainControls[0];  // every id is in a table; the table test walks them all
}

std::span<const Overlay> overlays(SkinPicture picture) {
    if (picture == SkinPicture::Main) return kMainOverlays;
    return kPlaylistOverlays;
}

const PixelRect& overlayRect(SkinPicture picture, std::string_view name) {
    for (const Overlay& o : overlays(picture)) {
        if (name == o.name) return o.rect;
    }
    throw std::out_of_range("no overlay " + std::string(name) + " on this skin picture");
}

const Control* regionAt(SkinPicture picture, int x, int y) {
    for (const Control& c : controls(picture)) {
        // The first control whose open spans hold the point is returned.
        if (c.region.x.contains(x) && c.region.y.contains(y)) return &c;
    }
    return nullptr;
}

const char* regionLabel(RegionId id) {
    for (const RegionLabel& label : kRegionLabels) {
        if (label.id == id) return label.english;
    }
    // An id with no label gives an empty string, never null.
    return "";
}
