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

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(ink::frameDark);
    p.drawLine(all.left(), band.top(), all.right(), band.top());
    p.drawLine(all.left(), all.top(), all.left(), all.bottom());
    p.drawLine(all.right() - 1, all.top(), all.right() - 1, all.bottom());
    // Light just inside the edges, so the panel reads as one raised plate.
    p.setPen(QColor(255, 255, 255, 150));
    p.drawLine(all.left() + 1, all.top(), all.left() + 1, band.top() - 1);
    p.drawLine(all.left() + 1, all.top(), all.right() - 2, all.top());
    p.setPen(ink::bevelShade);
    p.drawLine(all.right() - 2, all.top(), all.right() - 2, band.top() - 1);
    p.restore();
}

void paintTitle(QPainter& p) {
    const Caption& t = kPlaylistTitle;
    const QFont font = skinFont(t.pixelSize);
    const QString text = QString::fromUtf8(t.text);
    drawEngravedText(p, text, area(t.box), font);
    const int half = QFontMetrics(font).horizontalAdvance(text) / 2;
    const int centre = (t.box.left + t.box.right + 1) / 2;
    const int y = (t.box.top + t.box.bottom) / 2;
    drawGroove(p, 8, centre - half - 7, y);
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

QImage paintPlaylistSkin(bool withControls) {
    QImage image(kPlaylistWidth, kPlaylistHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    paintGround(p);
    paintTitle(p);
    paintListField(p);

    const QFont captionFont = skinFont(11);
    for (const Control& c : kPlaylistControls) {
        if (!withControls) break;
        drawControl(p, c, kPlaylistCaptionRow);
        if (c.caption == nullptr) continue;
        const double centre = area(c.body).center().x();
        // One row short of the band: the engraved highlight takes the last row.
        const QRectF box(centre - 20, kPlaylistCaptionRow.top, 40,
                         kPlaylistCaptionRow.height() - 1);
        drawEngravedText(p, QString::fromUtf8(c.caption), box, captionFont);
    }
    // The maker's plate at the right balances the button row.
    const PixelRect& lastPill = std::end(kPlaylistControls)[-1].body;
    const int pillRow = (lastPill.top + lastPill.bottom) / 2;
    QFont brand = skinFont(11, false, QFont::Bold);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QRectF plate(240, pillRow - 7, 48, 14);
    drawEngravedText(p, QStringLiteral("VURO"), plate, brand, Qt::AlignRight | Qt::AlignVCenter);
    drawGroove(p, lastPill.right + 14, 244, pillRow);
    p.end();
    return image;
}
