/*
 * Composes the main and playlist pictures with painted imitations of the player's widgets: volume
 * bar, hint box, time labels, title, percentage and a short playlist. Each paint function draws
 * its skin first and then the widgets on top at the overlay rectangles. paintMockup stacks both at
 * scale 1, with the playlist one pixel below the main panel.
 */
#include <QCoreApplication>
#include <QPainter>

#include "Drawing.h"
#include "Skins.h"

// Stand-ins for the player's widgets, drawn where the layout tables put them, so that a change
// to the pictures can be judged as the user will see it without building the player.
namespace {

// Any name not among the main overlays falls back to the first playlist overlay.
const PixelRect& overlayRect(std::string_view name) {
    for (const Overlay& o : kMainOverlays)
        if (name == o.name) return o.rect;
    return kPlaylistOverlays[0].rect;
}

void text(QPainter& p, const PixelRect& r, const QString& s, const QFont& f, const QColor& c,
          Qt::Alignment a) {
    p.setFont(f);
    p.setPen(c);
    // TextDontClip lets the text run past its rectangle instead of being cut.
    p.drawText(area(r), a | Qt::TextDontClip, s);
}

}  // namespace

void paintMainWithWidgets(QPainter& p, int scale) {
    p.drawImage(0, 0, paintMainSkin(true, scale));

    const QFont hei = skinFont(11);
    const PixelRect& bar = overlayRect("ProgressBar1");
    p.fillRect(area(bar), QColor(0x20, 0x20, 0x20));
    // The bar shows 50 of 255, filled from the bottom. A 100-pixel bar gives 5000 / 255 = 19
    // pixels, starting at bottom + 1 - 19.
    const int level = bar.height() * 50 / 255;
    p.fillRect(QRectF(bar.left, bar.bottom + 1 - level, bar.width(), level),
               QColor(0x30, 0x8c, 0xe8));

    const PixelRect& hint = overlayRect("showhint");
    p.fillRect(area(hint), QColor(64, 0, 64));
    drawOutline(p, hint, QColor(0x20, 0, 0x20));
    text(p, hint, QStringLiteral("VARIVARODO"), hei, Qt::white, Qt::AlignCenter);

    // The prefix is translated in the "TVP2" context, so an installed catalogue changes it.
    text(p, overlayRect("Label3"), QCoreApplication::translate("TVP2", "当前 ") + "0:1:23", hei,
         Qt::white, Qt::AlignLeft);
    text(p, overlayRect("Label4"), QCoreApplication::translate("TVP2", "总时 ") + "0:3:45", hei,
         Qt::white, Qt::AlignLeft);
    text(p, overlayRect("showname"), QStringLiteral("春江花月夜.mp3"), skinFont(12, true),
         Qt::white, Qt::AlignRight);
    const PixelRect& abar = overlayRect("Abar");
    // The text starts at 140 + 4995 / 100 = 189, and its box reaches 20 pixels past the bar's
    // right end.
    text(p, {140 + 135 * 37 / 100, abar.top, abar.right + 20, abar.bottom}, QStringLiteral("37%"),
         skinFont(11), Qt::white, Qt::AlignLeft);
}

void paintPlaylistWithWidgets(QPainter& p, int scale) {
    p.drawImage(0, 0, paintPlaylistSkin(true, scale));
    const PixelRect& list = kPlaylistOverlays[0].rect;
    p.fillRect(area(list), Qt::white);
    drawOutline(p, list, QColor(0x80, 0x80, 0x80));
    p.setFont(skinFont(12, true));
    const char* entries[] = {"/home/user/音乐/春江花月夜.mp3", "/home/user/音乐/二泉映月.flac",
                             "/home/user/视频/旅行.mpg"};
    const QRectF box = area(list);
    for (int i = 0; i < 3; ++i) {
        // Rows are 12 pixels high and start 2 pixels inside the list's border. The first row is
        // filled as the selected one.
        const QRectF row(box.left() + 2, box.top() + 2 + 12 * i, box.width() - 4, 12);
        if (i == 0) p.fillRect(row, QColor(0, 0, 0x80));
        p.setPen(i == 0 ? Qt::white : Qt::black);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(entries[i]));
    }
}

QImage paintMockup() {
    // The extra row separates the two panels and keeps the grey background.
    QImage image(kPlaylistWidth, kMainHeight + 1 + kPlaylistHeight, QImage::Format_RGB32);
    image.fill(QColor(0xef, 0xef, 0xef));
    QPainter p(&image);
    paintMainWithWidgets(p, 1);
    p.translate(0, kMainHeight + 1);
    paintPlaylistWithWidgets(p, 1);
    p.end();
    return image;
}
