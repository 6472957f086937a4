// The skin pictures on a screen at 200 %: the 2x pictures, shown at the design's logical size,
// with the hot regions where they were; in the English face, its own pictures at either detail.
#include "PlayerHarness.h"
#include "player/Language.h"
#include "player/SkinPictures.h"

namespace {

struct PictureCase {
    SkinPicture which;
    qreal ratio;
    QSize pixels;
};

TEST(SkinPictures, EachRatioTakesTheDetailItCanShow) {
    for (const Language language : {Language::Chinese, Language::English}) {
        SCOPED_TRACE(language == Language::English ? "English" : "Chinese");
        ASSERT_EQ(installLanguage(language), language);
        const QSize main(kMainWidth, kMainHeight), list(kPlaylistWidth, kPlaylistHeight);
        const PictureCase cases[] = {
            {SkinPicture::Main, 1.0, main},         {SkinPicture::Playlist, 1.0, list},
            {SkinPicture::Main, 1.25, main * 2},    {SkinPicture::Main, 1.5, main * 2},
            {SkinPicture::Main, 2.0, main * 2},     {SkinPicture::Playlist, 2.0, list * 2},
            {SkinPicture::Playlist, 3.0, list * 2},
        };
        for (const PictureCase& c : cases) {
            SCOPED_TRACE(c.ratio);
            const QPixmap pixmap = skinPicture(c.which, c.ratio);
            ASSERT_FALSE(pixmap.isNull());
            EXPECT_EQ(pixmap.size(), c.pixels);
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(),
                      c.which == SkinPicture::Main ? main : list);
        }
    }
    installLanguage(Language::Chinese);
}

// The English face's pictures are its own at both details, and the design's come back with the
// Chinese face.
TEST(SkinPictures, EachFaceHasItsOwnPicturesAtEitherDetail) {
    for (const SkinPicture which : {SkinPicture::Main, SkinPicture::Playlist})
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            const QImage design = skinPicture(which, ratio).toImage();
            ASSERT_EQ(installLanguage(Language::English), Language::English);
            const QImage english = skinPicture(which, ratio).toImage();
            installLanguage(Language::Chinese);
            EXPECT_EQ(english.size(), design.size());
            EXPECT_NE(english, design);
            EXPECT_EQ(skinPicture(which, ratio).toImage(), design);
        }
}

class SkinPicturesWindowTest : public PlayerTest {};

TEST_F(SkinPicturesWindowTest, AtScaleTwoTheWindowShowsTheDoubleDetailAtItsDesignedSize) {
    start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(window->devicePixelRatioF(), 2.0) << "run with QT_SCALE_FACTOR=2";
    EXPECT_EQ(window->size(), QSize(303, 93));
    EXPECT_EQ(window->mainboard->geometry(), QRect(0, 0, 303, 93));
    const QPixmap shown = window->mainboard->pixmap();
    EXPECT_EQ(shown.size(), QSize(606, 186));
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(window->playlist->pixmap().size(), QSize(608, 398));

    // What the screen gets is the 2x picture pixel for pixel, not the 1x one enlarged.
    const QImage onScreen =
        window->mainboard->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fine =
        skinPicture(SkinPicture::Main, 2).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), fine.size());
    const QRect frameCorner(0, 0, 40, 40);  // no widget lies over it
    for (int y = frameCorner.top(); y <= frameCorner.bottom(); ++y)
        for (int x = frameCorner.left(); x <= frameCorner.right(); ++x)
            ASSERT_EQ(onScreen.pixel(x, y), fine.pixel(x, y)) << x << "," << y;

    // The regions answer at the same logical places.
    const Control& play = control(RegionId::Play);
    const QPoint inPlay(play.region.x.after + 1, play.region.y.after + 1);
    const QPoint outside(play.region.x.after, play.region.y.after + 1);
    QTest::mousePress(window->mainboard, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(window->mainboard, Qt::LeftButton, {}, outside);
    EXPECT_FALSE(engine->Tm1Enabled());
    QTest::mouseMove(window->mainboard, inPlay);
    QTest::mousePress(window->mainboard, Qt::LeftButton, {}, inPlay);
    QTest::mouseRelease(window->mainboard, Qt::LeftButton, {}, inPlay);
    EXPECT_TRUE(engine->Tm1Enabled());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    VuroApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
