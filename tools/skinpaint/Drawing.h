// The skins' shared visual language: one palette, one way to draw each kind of part, so that
// the main picture, the playlist picture and the icon read as one design.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTranslator>
#include <span>

#include "platform/skin/SkinLayout.h"

namespace ink {
inline const QColor faceTop{0xd3, 0xdb, 0xe5};
inline const QColor faceBottom{0xb2, 0xbe, 0xcc};
inline const QColor frameDark{0x26, 0x30, 0x3e};
inline const QColor frameTop{0x8d, 0x9d, 0xb3};
inline const QColor frameBottom{0x55, 0x66, 0x7d};
inline const QColor bevelLight{0xf4, 0xf7, 0xfb};
inline const QColor bevelShade{0x74, 0x83, 0x98};
inline const QColor text{0x22, 0x31, 0x48};
inline const QColor engraveLight{0xff, 0xff, 0xff, 0xb0};
inline const QColor displayTop{0x12, 0x17, 0x1f};
inline const QColor displayBottom{0x02, 0x03, 0x05};
inline const QColor displayLine{0x2c, 0x4a, 0x62};
inline const QColor seekDim{0x2a, 0x45, 0x5e};
inline const QColor seekLit{0x6f, 0xa6, 0xd2};
inline const QColor partLight{0xfb, 0xfc, 0xfe};
inline const QColor partShade{0x9c, 0xab, 0xbf};
inline const QColor partEdge{0x45, 0x55, 0x6c};
inline const QColor blueLight{0x5d, 0x84, 0xc8};
inline const QColor blueDark{0x1a, 0x31, 0x66};
inline const QColor blueEdge{0x10, 0x1f, 0x42};
inline const QColor field{0xff, 0xff, 0xff};
}  // namespace ink

// The continuous area covered by an inclusive pixel rectangle.
QRectF area(const PixelRect& r);

// Noto Sans CJK SC (or the serif face) at a pixel size, hinted for small sizes. Exits with a
// message when the face is missing: a fallback font would silently change the pictures.
QFont skinFont(int pixelSize, bool serif = false, QFont::Weight weight = QFont::Normal);

// While it lives, the texts of the pictures come from the English catalogue (vuro_en.qm), as the
// player shows them with that catalogue.
class EnglishFace {
  public:
    explicit EnglishFace(const QString& catalogue);
    ~EnglishFace();
    bool loaded() const { return loaded_; }

  private:
    QTranslator translator_;
    bool loaded_ = false;
};

// The catalogue's text for a text of the layout table (context "Skin"): the source text itself
// unless a catalogue is installed (EnglishFace).
QString skinText(const char* source);

// skinFont at pixelSize, or at the largest smaller size (down to 8) at which text is no wider
// than width less a pixel: a translated caption keeps the box the design gave the Chinese one.
QFont fittedFont(const QString& text, double width, int pixelSize);

// One font for the captions written above a row of buttons, each centred on its button: the
// largest size up to pixelSize at which neighbouring captions keep a gap of a few pixels.
QFont captionRowFont(std::span<const Control> row, int pixelSize);

// Text cut into the face: a light copy one pixel below, the ink above.
void drawEngravedText(QPainter& p, const QString& text, const QRectF& box, const QFont& font,
                      Qt::Alignment align = Qt::AlignCenter);

// One-pixel rules along a row or a column, both ends included. Filled rather than stroked, so
// that they cover whole pixels at any scale of the painter.
void drawRow(QPainter& p, int x0, int x1, int y, const QColor& color);
void drawColumn(QPainter& p, int x, int y0, int y1, const QColor& color);
// A one-pixel outline just inside r.
void drawOutline(QPainter& p, const PixelRect& r, const QColor& color);

// A horizontal groove from x0 to x1 (inclusive) whose dark line lies on row y.
void drawGroove(QPainter& p, int x0, int x1, int y);

// A well or screen sunk into the face along path: shade above-left, light below-right.
void drawSunkenEdge(QPainter& p, const QPainterPath& path);

// A glass-black screen filling path, with a thin inner rule inset along innerRule (if not empty).
void drawDisplay(QPainter& p, const QPainterPath& path, const QPainterPath& innerRule);

void drawKnob(QPainter& p, const PixelRect& body);
void drawRoundButton(QPainter& p, const PixelRect& body, Mark mark);
void drawLightPill(QPainter& p, const PixelRect& body);
void drawBluePill(QPainter& p, const PixelRect& body);
void drawSeekDots(QPainter& p, const PixelRect& body);

// A transport symbol, as pixel art centred on centreX within rows.
void drawMark(QPainter& p, Mark mark, double centreX, const PixelRect& rows);

// Draws one control of a layout table, clipped to its body so that it cannot spill out of the
// region the player tests for it. The symbol of a pill is drawn above it within markRows.
void drawControl(QPainter& p, const Control& control, const PixelRect& markRows);
