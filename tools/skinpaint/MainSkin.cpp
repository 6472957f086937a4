/*
 * Paints the main panel picture: a metal frame around a graded face and engraved brand and product
 * text, with grooves beside the hint tab. It adds the volume well with its scale, the time
 * display, and the title screen joined to the hint tab. All places come from the layout tables.
 * paintMainSkin calls the helpers in a fixed order so later parts lie over the face, then adds
 * captions, knobs and, when asked, the controls.
 */
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "Drawing.h"
#include "Skins.h"

namespace {

// inset shrinks the rectangle equally on every side before it is rounded.
QPainterPath rounded(const PixelRect& r, double radius, double inset = 0) {
    QPainterPath path;
    path.addRoundedRect(area(r).adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

void paintFrame(QPainter& p) {
    const QRectF all = area(panelRect(kMainPanels, "frame"));
    QLinearGradient metal(all.topLeft(), all.bottomLeft());
    metal.setColorAt(0, ink::frameTop);
    metal.setColorAt(1, ink::frameBottom);
    // Metal covers the whole frame, and the face drawn next leaves only a 3-pixel border of it.
    p.fillRect(all, metal);

    const QRectF face = all.adjusted(3, 3, -3, -3);
    QLinearGradient face_light(face.topLeft(), face.bottomLeft());
    face_light.setColorAt(0, ink::faceTop);
    face_light.setColorAt(1, ink::faceBottom);
    p.fillRect(face, face_light);

    // The frame is raised: lit along its outer top-left, and the face meets it in a fine shadow.
    const PixelRect& f = panelRect(kMainPanels, "frame");
    drawOutline(p, f, ink::frameDark);
    const QColor rim(0xb8, 0xc5, 0xd6);
    // The rim runs one pixel inside the dark outline, along the top and left only. The column
    // starts a row lower so the corner is painted once.
    drawRow(p, f.left + 1, f.right - 1, f.top + 1, rim);
    drawColumn(p, f.left + 1, f.top + 2, f.bottom - 1, rim);
    const PixelRect in = {f.left + 3, f.top + 3, f.right - 3, f.bottom - 3};
    // Shade goes along the face's top and left and light along its bottom and right, with each
    // corner painted by one rule only.
    drawRow(p, in.left, in.right, in.top, ink::bevelShade);
    drawColumn(p, in.left, in.top + 1, in.bottom, ink::bevelShade);
    drawRow(p, in.left + 1, in.right, in.bottom, ink::bevelLight);
    drawColumn(p, in.right, in.top + 1, in.bottom - 1, ink::bevelLight);
}

void paintTitleStrip(QPainter& p) {
    QFont brand = skinFont(12, false, QFont::Bold);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    drawEngravedText(p, QStringLiteral("VURO"), QRectF(27, 3, 36, 11), brand,
                     Qt::AlignLeft | Qt::AlignVCenter);
    // The text goes through the "Skin" context, so an installed catalogue replaces it. fittedFont
    // keeps the result within the 60-pixel box.
    const QString product = QCoreApplication::translate("Skin", "媒体播放器");
    const QRectF productBox(65, 3, 60, 11);
    drawEngravedText(p, product, productBox, fittedFont(product, productBox.width(), 11),
                     Qt::AlignLeft | Qt::AlignVCenter);
    const PixelRect& tab = panelRect(kMainPanels, "hintTab");
    // Grooves run along row 8 and stop 4 pixels short of the hint tab on each side.
    drawGroove(p, 124, tab.left - 4, 8);
    drawGroove(p, tab.right + 4, 266, 8);
}

void paintVolumeWell(QPainter& p) {
    const PixelRect& well = panelRect(kMainPanels, "volumeWell");
    const QPainterPath path = rounded(well, 1.5);
    drawSunkenEdge(p, path);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1b, 0x23, 0x2e));
    p.drawPath(path);
    // A scale beside the bar: a long tick at each quarter, short ones between.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int top = well.top + 2, bottom = well.bottom - 2;
    for (int i = 0; i <= 8; ++i) {
        // Nine ticks get integer spacing. For example, top 10 and bottom 90 put tick 3 at 10 + 80
        // * 3 / 8 = 40. Even i marks the quarters with length 3.
        const int y = top + (bottom - top) * i / 8;
        const int len = i % 2 == 0 ? 3 : 2;
        p.fillRect(well.right + 2, y, len, 1, ink::bevelShade);
        // A light row below each dark tick makes it look cut.
        p.fillRect(well.right + 2, y + 1, len, 1, QColor(255, 255, 255, 120));
    }
    p.restore();
}

void paintTimeDisplay(QPainter& p) {
    const PixelRect& r = panelRect(kMainPanels, "timeDisplay");
    const QPainterPath path = rounded(r, 4);
    drawSunkenEdge(p, path);
    drawDisplay(p, path, rounded(r, 2.5, 2.5));
    // A dotted rule between the position and the length.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Dots fall on every second pixel of row 39, from 5 pixels inside each end.
    for (int x = r.left + 5; x <= r.right - 5; x += 2) p.fillRect(x, 39, 1, 1, ink::displayLine);
    p.restore();
}

void paintTitleDisplay(QPainter& p) {
    const PixelRect& r = panelRect(kMainPanels, "titleDisplay");
    const PixelRect& tab = panelRect(kMainPanels, "hintTab");
    QPainterPath path = rounded(r, 4);
    QPainterPath tabPath;
    // Extending the tab 4 pixels down makes it overlap the screen, so the union has no seam.
    tabPath.addRoundedRect(area(tab).adjusted(0, 0, 0, 4), 3, 3);
    path = path.united(tabPath);
    // Concave fillets where the tab meets the screen, so the two read as one cast shape.
    constexpr double kFillet = 3;
    for (const double x : {double(tab.left) - kFillet, double(tab.right + 1)}) {
        QPainterPath corner;
        // Each fillet is a 3-pixel square just above the screen beside the tab, less a circle
        // centred on its outer top corner. That leaves a concave curve from the tab's side to the
        // screen's top.
        corner.addRect(x, r.top - kFillet, kFillet, kFillet);
        QPainterPath bite;
        const double cx = x == tab.left - kFillet ? x : x + kFillet;
        bite.addEllipse(QPointF(cx, r.top - kFillet), kFillet, kFillet);
        path = path.united(corner.subtracted(bite));
    }
    // simplified merges the overlapping pieces into one outline for the sunken edge.
    path = path.simplified();
    drawSunkenEdge(p, path);
    drawDisplay(p, path, QPainterPath());
}

}  // namespace

QImage paintMainSkin(bool withControls, int scale) {
    // The output is RGB32, so the picture has no transparency.
    QImage image(kMainWidth * scale, kMainHeight * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    paintFrame(p);
    paintTitleStrip(p);
    paintVolumeWell(p);
    paintTimeDisplay(p);
    paintTitleDisplay(p);

    for (const Caption& c : kMainCaptions) {
        const QString text = skinText(c.text);
        drawEngravedText(p, text, area(c.box), fittedFont(text, c.box.width(), c.pixelSize),
                         Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (const Ornament& o : kMainOrnaments) drawKnob(p, o.rect);
    // With withControls false the controls are left out, giving the picture without its buttons.
    if (withControls)
        for (const Control& c : kMainControls) drawControl(p, c, kMainMarkRow);
    p.end();
    return image;
}
