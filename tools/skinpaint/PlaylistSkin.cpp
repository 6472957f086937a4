/*
 * Paints the playlist panel picture: a graded face and a metal band edged with dark and light
 * rules, the engraved title with grooves to each side, and the sunken white list field. When
 * asked, it adds the buttons with their captions, and the maker's plate follows in every case.
 * Places come from the layout tables. paintGround must run first because every later part is drawn
 * over it.
 */
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <iterator>

#include "Drawing.h"
#include "Skins.h"

namespace {

void paintGround(QPainter& p) {
    const QRectF all = area(panelRect(kPlaylistPanels, "frame"));
    QLinearGradient face(all.topLeft(), all.bottomLeft());
    face.setColorAt(0, ink::faceTop);
    face.setColorAt(1, ink::faceBottom);
    p.fillRect(all, face);

    const QRectF band = area(panelRect(kPlaylistPanels, "band"));
    QLinearGradient metal(band.topLeft(), band.bottomLeft());
    metal.setColorAt(0, ink::frameTop);
    metal.setColorAt(1, ink::frameBottom);
    p.fillRect(band, metal);

    const PixelRect& f = panelRect(kPlaylistPanels, "frame");
    const int bandTop = panelRect(kPlaylistPanels, "band").top;
    // The dark rule sits on the band's top row, and the side rules run the full height.
    drawRow(p, f.left, f.right, bandTop, ink::frameDark);
    drawColumn(p, f.left, f.top, f.bottom, ink::frameDark);
    drawColumn(p, f.right, f.top, f.bottom, ink::frameDark);
    // Light just inside the edges, so the panel reads as one raised plate.
    const QColor gleam(255, 255, 255, 150);
    // Gleam and shade stop a row above the band.
    drawColumn(p, f.left + 1, f.top, bandTop - 1, gleam);
    drawRow(p, f.left + 1, f.right - 1, f.top, gleam);
    drawColumn(p, f.right - 1, f.top, bandTop - 1, ink::bevelShade);
}

void paintTitle(QPainter& p) {
    const Caption& t = kPlaylistTitle;
    const QString text = skinText(t.text);
    const QFont font = fittedFont(text, t.box.width(), t.pixelSize);
    drawEngravedText(p, text, area(t.box), font);
    // This is half the drawn width of the text, so the grooves stop short of the words whatever
    // the catalogue made of them.
    const int half = QFontMetrics(font).horizontalAdvance(text) / 2;
    // The centre rounds up over the inclusive span: a box from 100 to 199 gives 150.
    const int centre = (t.box.left + t.box.right + 1) / 2;
    const int y = (t.box.top + t.box.bottom) / 2;
    drawGroove(p, 8, centre - half - 7, y);
    // The first playlist control serves as the close button, and the right groove ends 5 pixels
    // before it.
    const PixelRect& close = kPlaylistControls[0].body;
    drawGroove(p, centre + half + 6, close.left - 5, y);
}

void paintListField(QPainter& p) {
    const QRectF field = area(panelRect(kPlaylistPanels, "listField"));
    QPainterPath path;
    path.addRoundedRect(field, 3, 3);
    drawSunkenEdge(p, path);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink::field);
    p.drawPath(path);
    p.restore();
}

}  // namespace

QImage paintPlaylistSkin(bool withControls, int scale) {
    QImage image(kPlaylistWidth * scale, kPlaylistHeight * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    paintGround(p);
    paintTitle(p);
    paintListField(p);

    // The font is computed once over the whole row so that every caption shares one size.
    const QFont captionFont = captionRowFont(kPlaylistControls, 11);
    for (const Control& c : kPlaylistControls) {
        // break rather than continue: without controls no caption is drawn either.
        if (!withControls) break;
        drawControl(p, c, kPlaylistCaptionRow);
        if (c.caption == nullptr) continue;
        const double centre = area(c.body).center().x();
        // One row short of the band: the engraved highlight takes the last row.
        const QRectF box(centre - 20, kPlaylistCaptionRow.top, 40,
                         kPlaylistCaptionRow.height() - 1);
        drawEngravedText(p, skinText(c.caption), box, captionFont);
    }
    // The maker's plate at the right balances the button row.
    const PixelRect& lastPill = std::end(kPlaylistControls)[-1].body;
    const int pillRow = (lastPill.top + lastPill.bottom) / 2;
    QFont brand = skinFont(11, false, QFont::Bold);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QRectF plate(240, pillRow - 7, 48, 14);
    drawEngravedText(p, QStringLiteral("VURO"), plate, brand, Qt::AlignRight | Qt::AlignVCenter);
    // The groove runs from 14 pixels right of the last pill to x 244, inside the plate's box.
    drawGroove(p, lastPill.right + 14, 244, pillRow);
    p.end();
    return image;
}
