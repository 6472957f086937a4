// The title label of the real window at a desktop scale (QT_SCALE_FACTOR, one run per scale):
// every glyph of the title is whole inside the designed box. The label draws its title once
// unclipped onto a larger picture (where ink outside the box would show), and the window's own
// picture of it must be that picture cut to the box.
#include <QImage>
#include <QPainter>

#include "PlayerHarness.h"
#include "player/TitleLabel.h"

namespace {

constexpr int kAround = 20;  // pixels of room around the box in the unclipped picture

// The ink's bounding box in device pixels: what is not the background; empty without ink.
QRect inkIn(const QImage& image, QRgb background) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    return ink;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

QImage picture(QSize logical, qreal scale, QRgb background) {
    QImage image((QSizeF(logical) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    return image;
}

class TitleFitTest : public PlayerTest {
  protected:
    void SetUp() override { start(); }
};

}  // namespace

TEST_F(TitleFitTest, EveryGlyphOfTheTitleIsWholeAtEveryScale) {
    auto* title = dynamic_cast<TitleLabel*>(window->showname);
    ASSERT_NE(title, nullptr);
    const QRect designed(136, 24, 145, 11);
    const QString texts[] = {
        "utf8_id3v24.mp3",
        QString::fromUtf8("七里香 - 周杰伦 (Jay Chou) gypsy.mp3"),
        "Quijote [gypsy] jQuery_y.mp3",
        QString::fromUtf8("a much longer file name than the box has room for, ending in 我.mp3"),
        "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg.mp3",
    };
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    ASSERT_EQ(title->devicePixelRatioF(), scale);
    {
        for (const QString& text : texts) {
            SCOPED_TRACE(QString("%1 at %2").arg(text).arg(scale).toStdString());
            title->setText(text);
            EXPECT_EQ(title->geometry(), designed) << "the box moved";
            EXPECT_EQ(title->text(), text);

            // The window's picture of the label has the label's background where there is no ink.
            const QImage shown = title->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb background = shown.pixel(0, 0);
            QImage unclipped = picture(designed.size() + QSize(2, 2) * kAround, scale, background);
            {
                QPainter painter(&unclipped);
                painter.translate(kAround, kAround);
                title->paintTitle(painter);
            }
            const QRect box(QPoint(kAround, kAround) * scale,
                            (QSizeF(designed.size()) * scale).toSize());
            const QRect ink = inkIn(unclipped, background);
            ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
            EXPECT_TRUE(box.contains(ink))
                << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height()
                << " outside the box " << box.width() << "x" << box.height();
            EXPECT_GE(ink.width(), box.width() / 3) << "the title shrank out of sight";

            // What the window shows is that same picture, cut to the box.
            EXPECT_EQ(differingPixels(shown, unclipped.copy(box)), 0);
        }
    }
}

VURO_PLAYER_TEST_MAIN()
