/*
 * Builds the application icon at a logical size and device scale on a transparent ARGB canvas. It
 * paints the plate, face, screen, play triangle, seek dots and pills in that order, so each lies
 * on the one before. Every shape is defined on the 256 grid, and the scale set up front maps it to
 * size. Below 64 a coarser variant drops the fine strokes and enlarges the triangle and pills.
 */
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Drawing.h"
#include "Skins.h"

// The icon is the player in miniature: a grey-blue plate in a dark frame, a black screen with a
// lit play triangle and the dotted seek line. Drawn on a 256 grid and scaled, with fewer details
// where a small size would turn them to mush.
QImage paintIcon(int size, int scale) {
    QImage image(size * scale, size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // After this, 256 grid units span size logical pixels. For example, size 32 gives a factor of
    // 1/8.
    p.scale(size / 256.0, size / 256.0);
    const bool small = size < 64;

    const QRectF plate(14, 22, 228, 212);
    QPainterPath platePath;
    platePath.addRoundedRect(plate, 40, 40);
    // Soft drop shadow below the plate.
    for (int i = 6; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(plate.adjusted(-i * 0.6, i * 0.9, i * 0.6, i * 1.4), 42, 42);
        p.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    QLinearGradient metal(plate.topLeft(), plate.bottomLeft());
    metal.setColorAt(0, ink::frameTop);
    metal.setColorAt(1, ink::frameBottom);
    p.fillPath(platePath, metal);
    p.setPen(QPen(ink::frameDark, small ? 8 : 5));
    p.drawPath(platePath);

    const QRectF face = plate.adjusted(14, 14, -14, -14);
    QPainterPath facePath;
    facePath.addRoundedRect(face, 28, 28);
    QLinearGradient faceLight(face.topLeft(), face.bottomLeft());
    faceLight.setColorAt(0, ink::faceTop);
    faceLight.setColorAt(1, ink::faceBottom);
    p.fillPath(facePath, faceLight);
    p.setPen(QPen(QColor(255, 255, 255, 170), small ? 0 : 2.5));
    // Stroking the face shifted down 2 and intersected with the face leaves a light line along its
    // upper inside edge.
    if (!small) p.drawPath(facePath.translated(0, 2).intersected(facePath));

    const QRectF screen(44, 50, 168, 112);
    QPainterPath screenPath;
    screenPath.addRoundedRect(screen, 16, 16);
    p.fillPath(screenPath.translated(0, 3), QColor(255, 255, 255, 190));
    // A light copy 3 below and a shade copy 3 above are painted, then the glass on top. Only a
    // light lip below and a dark lip above remain, so the screen looks sunk.
    p.fillPath(screenPath.translated(0, -3), ink::bevelShade);
    QLinearGradient glass(screen.topLeft(), screen.bottomLeft());
    glass.setColorAt(0, QColor(0x1e, 0x26, 0x33));
    glass.setColorAt(0.5, ink::displayBottom);
    glass.setColorAt(1, ink::displayBottom);
    p.fillPath(screenPath, glass);
    if (!small) {
        p.setPen(QPen(ink::displayLine, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(screen.adjusted(8, 8, -8, -8), 10, 10);
    }

    QPainterPath play;
    const QPointF c = small ? QPointF(132, 104) : QPointF(132, 96);
    const double h = small ? 78 : 58;
    // The tip lies h/2 right of c and the base 0.42 h left of it. With h 58 and c (132, 96) the
    // corners are (107.64, 67), (161, 96) and (107.64, 125).
    play.moveTo(c.x() - h * 0.42, c.y() - h / 2);
    play.lineTo(c.x() + h * 0.5, c.y());
    play.lineTo(c.x() - h * 0.42, c.y() + h / 2);
    play.closeSubpath();
    QLinearGradient lit(c + QPointF(0, -h / 2), c + QPointF(0, h / 2));
    lit.setColorAt(0, QColor(0xe8, 0xf4, 0xff));
    lit.setColorAt(1, ink::seekLit);
    p.setPen(Qt::NoPen);
    p.fillPath(play, lit);

    if (!small) {
        // This gives fifteen dim dots at x 64 to 190, nine apart. The lit pass repaints the first
        // seven, from 64 to 118.
        for (double x = 64; x <= 192; x += 9) p.fillRect(QRectF(x, 140, 5, 5), ink::seekDim);
        for (double x = 64; x <= 118; x += 9) p.fillRect(QRectF(x, 140, 5, 5), ink::seekLit);
    }

    // Transport pills below the screen: the blue of the playlist's buttons, the play one wider.
    const double pillY = small ? 180 : 182;
    const double pillH = small ? 24 : 20;
    const QRectF pills[] = {
        {52, pillY, 40, pillH}, {102, pillY, 52, pillH}, {164, pillY, 40, pillH}};
    for (const QRectF& r : pills) {
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, ink::blueLight);
        fill.setColorAt(1, ink::blueDark);
        p.setPen(QPen(ink::blueEdge, small ? 4 : 2.5));
        p.setBrush(fill);
        // A radius of half the height gives fully round ends.
        p.drawRoundedRect(r, pillH / 2, pillH / 2);
    }
    p.end();
    return image;
}
