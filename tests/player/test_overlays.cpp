// The widgets the window lays over its two pictures lie where the skin table puts them: the
// table is what the painter leaves room for and what the layout test checks, so a widget placed
// anywhere else would cover a control or miss its panel.
#include <map>
#include <string>

#include "PlayerHarness.h"

namespace {

class OverlayTest : public PlayerTest {
  protected:
    void SetUp() override { start(); }

    // Every overlay of the table by name; a name without a widget here fails the test.
    std::map<std::string, QWidget*> widgets() const {
        return {{"ProgressBar1", window->ProgressBar1},
                {"showhint", window->showhint},
                {"Label3", window->Label3},
                {"Label4", window->Label4},
                {"showname", window->showname},
                {"Abar", window->Abar},
                {"showmini", window->showmini},
                {"ListBox", window->ListBox}};
    }
};

QRect toQRect(const PixelRect& r) { return {r.left, r.top, r.width(), r.height()}; }

TEST_F(OverlayTest, EveryWidgetLiesOnItsRectangleOfTheTable) {
    const auto byName = widgets();
    for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist}) {
        for (const Overlay& o : overlays(picture)) {
            SCOPED_TRACE(o.name);
            const auto found = byName.find(o.name);
            ASSERT_NE(found, byName.end()) << "no widget of the window for this overlay";
            const QRect placed = found->second->geometry();
            if (std::string(o.name) == "Abar") {
                // The marker's row is its travel: it rests at the travel's left end, inside it.
                EXPECT_EQ(placed.topLeft(), toQRect(o.rect).topLeft());
                EXPECT_TRUE(toQRect(o.rect).contains(placed));
                continue;
            }
            EXPECT_EQ(placed, toQRect(o.rect));
        }
    }
}

TEST_F(OverlayTest, ThePicturesFillTheWindowAndThePanelBelowIt) {
    EXPECT_EQ(window->mainboard->geometry(), QRect(0, 0, kMainWidth, kMainHeight));
    EXPECT_EQ(window->playlist->size(), QSize(kPlaylistWidth, kPlaylistHeight));
    EXPECT_EQ(window->listpan->geometry().top(), kMainHeight + 1);
}

}  // namespace

VURO_PLAYER_TEST_MAIN()
