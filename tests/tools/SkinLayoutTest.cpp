// The layout tables against the rules the player relies on: a click on anything drawn as a
// button lands in that button's hot region, and the widgets laid over the pictures hide nothing.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "platform/skin/SkinLayout.h"

namespace {

// Bundles one picture's tables so that each test can walk both pictures the same way. Only the top
// and bottom of labelRows are read; the tests stretch that band to the full width of the picture.
struct Picture {
    const char* name;
    int width, height;
    std::span<const Control> controls;
    std::span<const Panel> panels;
    std::span<const Overlay> overlays;
    PixelRect labelRows;  // where symbols or captions above the controls go
};

// Keep "main" first: TheMinimiseLabelCoversTheWholeMinimiseRegion takes kPictures[0] as the main
// picture.
const Picture kPictures[] = {
    {"main", kMainWidth, kMainHeight, kMainControls, kMainPanels, kMainOverlays, kMainMarkRow},
    {"playlist", kPlaylistWidth, kPlaylistHeight, kPlaylistControls, kPlaylistPanels,
     kPlaylistOverlays, kPlaylistCaptionRow},
};

// Panels are searched before controls, so a panel wins over a control of the same name. For a
// control this returns its body, not its region. The pointer points into the static tables, so
// callers may compare it by address. Returns nullptr when no panel or control has the name.
const PixelRect* find(const Picture& pic, std::string_view name) {
    for (const Panel& p : pic.panels)
        if (name == p.name) return &p.rect;
    for (const Control& c : pic.controls)
        if (name == c.name) return &c.body;
    return nullptr;
}

TEST(SkinLayout, EveryControlLiesInsideItsHotRegion) {
    for (const Picture& pic : kPictures) {
        // The picture's bounds are inclusive, so the last column and row are width-1 and height-1.
        const PixelRect whole{0, 0, pic.width - 1, pic.height - 1};
        for (const Control& c : pic.controls) {
            SCOPED_TRACE(std::string(pic.name) + " " + c.name);
            EXPECT_TRUE(c.region.contains(c.body));
            EXPECT_TRUE(whole.contains(c.body));
            EXPECT_GT(c.body.width(), 0);
            EXPECT_GT(c.body.height(), 0);
        }
    }
}

// Each pair of controls is checked twice, once from each side. The address test skips only the
// control itself, so two controls with the same rect are still caught.
TEST(SkinLayout, HotRegionsAreDisjointAndClearOfTheLabelRows) {
    for (const Picture& pic : kPictures) {
        for (const Control& a : pic.controls) {
            SCOPED_TRACE(std::string(pic.name) + " " + a.name);
            const PixelRect ra = a.region.pixels();
            // The label band spans every column, whatever horizontal extent labelRows itself has.
            const PixelRect labels{0, pic.labelRows.top, pic.width - 1, pic.labelRows.bottom};
            EXPECT_FALSE(ra.intersects(labels));
            for (const Control& b : pic.controls) {
                if (&a != &b) {
                    EXPECT_FALSE(ra.intersects(b.region.pixels())) << b.name;
                }
            }
        }
    }
}

// "within" names the panel or control the overlay must fit inside. "over" names the one control
// the overlay may cover; every other control's region must stay clear of it. When "over" is null,
// no control is exempt.
TEST(SkinLayout, OverlaysRestOnTheirPanelAndHideNoOtherControl) {
    for (const Picture& pic : kPictures) {
        for (const Overlay& o : pic.overlays) {
            SCOPED_TRACE(std::string(pic.name) + " " + o.name);
            if (o.within != nullptr) {
                const PixelRect* host = find(pic, o.within);
                // ASSERT_NE returns from the whole test, so a missing host leaves the remaining
                // overlays and pictures unchecked.
                ASSERT_NE(host, nullptr) << o.within;
                EXPECT_TRUE(host->contains(o.rect));
            }
            if (o.over != nullptr) {
                EXPECT_NE(find(pic, o.over), nullptr) << o.over;
            }
            for (const Control& c : pic.controls) {
                if (o.over != nullptr && std::string_view(o.over) == c.name) continue;
                EXPECT_FALSE(o.rect.intersects(c.region.pixels())) << c.name;
            }
        }
    }
}

// The minimise button is all under the minimise label, which takes its clicks.
TEST(SkinLayout, TheMinimiseLabelCoversTheWholeMinimiseRegion) {
    const Picture& main = kPictures[0];
    const PixelRect* minimise = find(main, "minimise");
    ASSERT_NE(minimise, nullptr);
    int checked = 0;
    for (const Overlay& o : main.overlays) {
        if (o.over == nullptr || std::string_view(o.over) != "minimise") continue;
        for (const Control& c : main.controls) {
            // The control is matched by address, because find() returns &c.body for a control. If
            // a panel named "minimise" existed, find() would return its rect instead, and nothing
            // here would match.
            if (&c.body == minimise) {
                EXPECT_TRUE(o.rect.contains(c.region.pixels())) << o.name;
                ++checked;
            }
        }
    }
    // The count is 0 if no overlay is marked over "minimise", and above 1 if several are.
    EXPECT_EQ(checked, 1);
}

TEST(SkinLayout, DecorationsLieOutsideEveryHotRegion) {
    for (const Control& c : kMainControls) {
        SCOPED_TRACE(c.name);
        for (const Ornament& o : kMainOrnaments) EXPECT_FALSE(o.rect.intersects(c.region.pixels()));
        for (const Caption& t : kMainCaptions)
            EXPECT_FALSE(t.box.intersects(c.region.pixels())) << t.text;
    }
    for (const Control& c : kPlaylistControls)
        EXPECT_FALSE(kPlaylistTitle.box.intersects(c.region.pixels())) << c.name;
}

}  // namespace

// The handlers find controls through regionAt(): each region answers inside its strict bounds and
// not on them, and every id names exactly one control.
TEST(SkinLayout, EveryRegionHasOneGuideLabel) {
    // For each control, count the labels that carry its id; a bool adds as 0 or 1. The size check
    // after the loops fails whenever labels outnumber controls.
    for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist})
        for (const Control& c : controls(picture)) {
            int labels = 0;
            for (const RegionLabel& l : kRegionLabels) labels += l.id == c.id;
            EXPECT_EQ(labels, 1) << c.name;
            EXPECT_STRNE(regionLabel(c.id), "") << c.name;
        }
    EXPECT_EQ(std::size(kRegionLabels), std::size(kMainControls) + std::size(kPlaylistControls));
}

// A region's inside runs from x.after+1 to x.before-1, and the same for y. With after=10 and
// before=20, the points 11 to 19 answer and 10 does not.
TEST(SkinLayout, RegionAtFindsEachControlInsideItsBoundsOnly) {
    for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist}) {
        for (const Control& c : controls(picture)) {
            SCOPED_TRACE(c.name);
            const HotRegion& r = c.region;
            EXPECT_EQ(regionAt(picture, r.x.after + 1, r.y.after + 1), &c);
            EXPECT_EQ(regionAt(picture, r.x.before - 1, r.y.before - 1), &c);
            // This point lies on the "after" edge in x, so it must not report c. The next line
            // does the same for the "before" edge in y.
            EXPECT_NE(regionAt(picture, r.x.after, r.y.after + 1), &c);
            EXPECT_NE(regionAt(picture, r.x.before - 1, r.y.before), &c);
            // control(id) must return the very table entry, so the test compares addresses.
            EXPECT_EQ(&control(c.id), &c);
            EXPECT_NE(c.hint, nullptr);
        }
    }
    // The origin belongs to no control of the main picture.
    EXPECT_EQ(regionAt(SkinPicture::Main, 0, 0), nullptr);
}
