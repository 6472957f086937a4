#include "platform/skin/SkinLayout.h"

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
    return kMainControls[0];  // every id is in a table; the table test walks them all
}

const Control* regionAt(SkinPicture picture, int x, int y) {
    for (const Control& c : controls(picture)) {
        if (c.region.x.contains(x) && c.region.y.contains(y)) return &c;
    }
    return nullptr;
}

const char* regionLabel(RegionId id) {
    for (const RegionLabel& label : kRegionLabels) {
        if (label.id == id) return label.english;
    }
    return "";
}
