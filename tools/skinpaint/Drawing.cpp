/*
 * Paints the skin pictures from the layout tables. It resolves fonts and looks up translated
 * texts, draws one-pixel primitives (rows, columns, outlines, grooves, sunken edges, the display),
 * and draws each control by its shape. drawControl clips to the control's body and picks a painter
 * by shape; a pill's mark is then drawn without that clip, in the shared mark rows. Symbols are
 * pixel-art glyphs. They are plotted pixel for pixel, or at double detail when the painter's
 * device pixel ratio is 2 or more. Texts go through the "Skin" translation context, so an
 * EnglishFace that is alive changes every text painted.
 */
#include "Drawing.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

QRectF area(const PixelRect& r) { return QRectF(r.left, r.top, r.width(), r.height()); }

// The font must resolve to exactly the requested family, because NoFontMerging keeps fallback
// glyphs out. If Qt substitutes another family, the process exits with status 1 instead of
// painting in the wrong font.
QFont skinFont(int pixelSize, bool serif, QFont::Weight weight) {
    const QString family =
        serif ? QStringLiteral("Noto Serif CJK SC") : QStringLiteral("Noto Sans CJK SC");
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias |
                                               QFont::NoFontMerging));
    if (QFontInfo(font).family() != family) {
        std::fprintf(stderr, "skinpaint: font \"%s\" is not installed (fonts-noto-cjk)\n",
                     family.toUtf8().constData());
        std::exit(1);
    }
    return font;
}

EnglishFace::EnglishFace(const QString& catalogue) {
    // installTranslator runs only if load succeeds, and loaded_ is true only when both succeed.
    // The destructor removes the translator only in that case.
    loaded_ = translator_.load(catalogue) && QCoreApplication::installTranslator(&translator_);
}

EnglishFace::~EnglishFace() {
    if (loaded_) QCoreApplication::removeTranslator(&translator_);
}

// With no installed translator that supplies a translation, Qt returns the source text unchanged.
QString skinText(const char* source) { return QCoreApplication::translate("Skin", source); }

// Each pass tests the previous font and only then builds the next size down. From 12, the sizes
// tried are 12, 11, …, 9, and 8 is returned unchecked, so a text may still be too wide at 8.
QFont fittedFont(const QString& text, double width, int pixelSize) {
    QFont font = skinFont(pixelSize);
    for (int size = pixelSize - 1; size >= 8; --size) {
        // A pixel to spare: a glyph's ink may reach past its advance.
        if (QFontMetricsF(font).horizontalAdvance(text) <= width - 1) break;
        font = skinFont(size);
    }
    return font;
}

QFont captionRowFont(std::span<const Control> row, int pixelSize) {
    constexpr double kGap = 4;
    // Only neighbours that both have captions are compared; a pair with a gap is skipped, not
    // bridged. With advances of 30 and 26, halves is 28, and 28+4 exceeds centres 30 apart, so the
    // font shrinks.
    const auto fits = [&](const QFont& font) {
        const QFontMetricsF metrics(font);
        for (size_t i = 0; i + 1 < row.size(); ++i) {
            if (!row[i].caption || !row[i + 1].caption) continue;
            const double halves = (metrics.horizontalAdvance(skinText(row[i].caption)) +
                                   metrics.horizontalAdvance(skinText(row[i + 1].caption))) /
                                  2;
            const double apart =
                area(row[i + 1].body).center().x() - area(row[i].body).center().x();
            if (halves + kGap > apart) return false;
        }
        return true;
    };
    QFont font = skinFont(pixelSize);
    for (int size = pixelSize - 1; size >= 8 && !fits(font); --size) font = skinFont(size);
    return font;
}

void drawEngravedText(QPainter& p, const QString& text, const QRectF& box, const QFont& font,
                      Qt::Alignment align) {
    p.save();
    p.setFont(font);
    // The light copy one pixel lower goes first, so the text covers all of it but its lower
    // fringe.
    p.setPen(ink::engraveLight);
    p.drawText(box.translated(0, 1), align, text);
    p.setPen(ink::text);
    p.drawText(box, align, text);
    p.restore();
}

// Both ends are inclusive: x0=2, x1=5 fills 4 pixels.
void drawRow(QPainter& p, int x0, int x1, int y, const QColor& color) {
    p.fillRect(x0, y, x1 - x0 + 1, 1, color);
}

void drawColumn(QPainter& p, int x, int y0, int y1, const QColor& color) {
    p.fillRect(x, y0, 1, y1 - y0 + 1, color);
}

void drawOutline(QPainter& p, const PixelRect& r, const QColor& color) {
    drawRow(p, r.left, r.right, r.top, color);
    drawRow(p, r.left, r.right, r.bottom, color);
    // The columns skip the corner rows, so no pixel is painted twice, which matters for
    // translucent colours.
    drawColumn(p, r.left, r.top + 1, r.bottom - 1, color);
    drawColumn(p, r.right, r.top + 1, r.bottom - 1, color);
}

void drawGroove(QPainter& p, int x0, int x1, int y) {
    drawRow(p, x0, x1, y, ink::bevelShade);
    drawRow(p, x0 + 1, x1 + 1, y + 1, ink::bevelLight);
}

void drawSunkenEdge(QPainter& p, const QPainterPath& path) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink::bevelLight);
    // The path itself is not filled. Where the two offset copies overlap, the shade, drawn second,
    // wins.
    p.drawPath(path.translated(1, 1));
    p.setBrush(ink::bevelShade);
    p.drawPath(path.translated(-1, -1));
    p.restore();
}

void drawDisplay(QPainter& p, const QPainterPath& path, const QPainterPath& innerRule) {
    p.save();
    const QRectF box = path.boundingRect();
    QLinearGradient glass(box.topLeft(), box.bottomLeft());
    // Light at the top blends into the bottom colour by 45% of the height; below that the fill is
    // flat.
    glass.setColorAt(0, ink::displayTop);
    glass.setColorAt(0.45, ink::displayBottom);
    glass.setColorAt(1, ink::displayBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawPath(path);
    if (!innerRule.isEmpty()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink::displayLine, 1));
        p.drawPath(innerRule);
    }
    p.restore();
}

namespace {

// A raised round part: lit from the upper left, with a dark rim.
void drawDome(QPainter& p, const QRectF& disc, const QColor& light, const QColor& shade) {
    // A radius of 0.62 of the width, with the focal point 34% across and 30% down, puts the light
    // spot at the upper left. The half-pixel inset keeps the one-pixel rim inside the disc.
    QRadialGradient dome(disc.center(), disc.width() * 0.62,
                         disc.topLeft() + QPointF(disc.width() * 0.34, disc.height() * 0.3));
    dome.setColorAt(0, light);
    dome.setColorAt(1, shade);
    p.setPen(QPen(ink::partEdge, 1));
    p.setBrush(dome);
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Pixel art, one string per row, '#' for ink. Small symbols stay crisp this way where
// antialiased shapes of five pixels would blur.
struct Glyph {
    int rows;
    // Points into a static array. Callers take the glyph's width from row[0].
    const std::string_view* row;
};

constexpr std::string_view kPrevious[] = {"#...#", "#..##", "#.###", "#..##", "#...#"};
constexpr std::string_view kStop[] = {"#####", "#####", "#####", "#####", "#####"};
constexpr std::string_view kPlay[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
constexpr std::string_view kPause[] = {"##.##", "##.##", "##.##", "##.##", "##.##"};
constexpr std::string_view kNext[] = {"#...#", "##..#", "###.#", "##..#", "#...#"};
constexpr std::string_view kOpen[] = {"..#..", ".###.", "#####", ".....", "#####"};
constexpr std::string_view kMinimise[] = {"####"};
constexpr std::string_view kClose[] = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};

template <size_t N>
constexpr Glyph glyph(const std::string_view (&rows)[N]) {
    return {static_cast<int>(N), rows};
}

Glyph glyphOf(Mark mark) {
    switch (mark) {
        case Mark::Previous:
            return glyph(kPrevious);
        case Mark::Stop:
            return glyph(kStop);
        case Mark::Play:
            return glyph(kPlay);
        case Mark::Pause:
            return glyph(kPause);
        case Mark::Next:
            return glyph(kNext);
        case Mark::Open:
            return glyph(kOpen);
        case Mark::Minimise:
            return glyph(kMinimise);
        case Mark::Close:
            return glyph(kClose);
        case Mark::None:
            break;
    }
    // Mark::None, and any value the switch does not list, give an empty glyph; callers test rows
    // == 0.
    return {0, nullptr};
}

bool inked(const Glyph& g, int x, int y) {
    // Coordinates outside the glyph read as empty, so neighbour lookups at the edges need no
    // checks. Row length is checked per row.
    if (y < 0 || y >= g.rows || x < 0 || x >= static_cast<int>(g.row[y].size())) return false;
    return g.row[y][static_cast<size_t>(x)] == '#';
}

// Each glyph pixel becomes four, and an empty quarter takes ink where two inked neighbours meet
// on its diagonal (the filling half of Scale2x): steps turn into slopes, while the corners of
// bars and squares stay square.
bool inkedAtDoubleDetail(const Glyph& g, int x2, int y2) {
    const int x = x2 / 2, y = y2 / 2;
    // Example with rows "#." and ".#": for quarter (2,1), the pixel is (1,0), which is empty. Its
    // vertical neighbour (1,1) and horizontal neighbour (0,0) are both inked, so the quarter is
    // filled and the diagonal step becomes a slope.
    if (inked(g, x, y)) return true;
    const bool vertical = inked(g, x, y2 % 2 == 0 ? y - 1 : y + 1);
    const bool horizontal = inked(g, x2 % 2 == 0 ? x - 1 : x + 1, y);
    return vertical && horizontal;
}

// At a painter's device pixel ratio of 2 or more the glyph is drawn at twice its detail in the
// same space, never as blocks of four.
void plotGlyph(QPainter& p, const Glyph& g, int left, int top, const QColor& color) {
    const bool fine = p.device()->devicePixelRatio() >= 2;
    if (!fine) {
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < static_cast<int>(g.row[y].size()); ++x)
                if (inked(g, x, y)) p.fillRect(left + x, top + y, 1, 1, color);
        return;
    }
    for (int y2 = 0; y2 < 2 * g.rows; ++y2)
        for (int x2 = 0; x2 < 2 * static_cast<int>(g.row[y2 / 2].size()); ++x2)
            if (inkedAtDoubleDetail(g, x2, y2))
                p.fillRect(QRectF(left + x2 / 2.0, top + y2 / 2.0, 0.5, 0.5), color);
}

// Top-left pixel that centres a glyph of the given size on a continuous centre.
int snap(double centre, int size) {
    // For centre 10.5 and size 5: floor(10.5-2.5+0.5)=8. Columns 8 to 12 span 8.0 to 13.0, whose
    // middle is 10.5.
    return static_cast<int>(std::floor(centre - size / 2.0 + 0.5));
}

}  // namespace

void drawKnob(QPainter& p, const PixelRect& body) {
    p.save();
    drawDome(p, area(body), ink::partLight, ink::partShade);
    p.restore();
}

void drawRoundButton(QPainter& p, const PixelRect& body, Mark mark) {
    p.save();
    const QRectF disc = area(body);
    drawDome(p, disc, ink::partLight, ink::partShade);
    const Glyph g = glyphOf(mark);
    if (g.rows > 0) {
        const int w = static_cast<int>(g.row[0].size());
        // The glyph is centred on the disc and drawn over the dome, inside drawControl's clip.
        plotGlyph(p, g, snap(disc.center().x(), w), snap(disc.center().y(), g.rows), ink::text);
    }
    p.restore();
}

namespace {

void drawPill(QPainter& p, const PixelRect& body, const QColor& light, const QColor& dark,
              const QColor& edge, const QColor& gleam) {
    // The half-pixel inset puts the one-pixel pen on pixel centres. A radius of half the height
    // gives fully round ends.
    const QRectF box = area(body).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    // A short gleam along the upper rim sells the curvature at this size.
    p.setPen(QPen(gleam, 1));
    // The gleam spans only the straight top edge, between the two rounded ends.
    p.drawLine(QPointF(box.left() + radius, box.top() + 1),
               QPointF(box.right() - radius, box.top() + 1));
}

}  // namespace

void drawLightPill(QPainter& p, const PixelRect& body) {
    p.save();
    drawPill(p, body, ink::partLight, ink::partShade, ink::partEdge, QColor(255, 255, 255, 200));
    p.restore();
}

void drawBluePill(QPainter& p, const PixelRect& body) {
    p.save();
    drawPill(p, body, ink::blueLight, ink::blueDark, ink::blueEdge, QColor(0xa8, 0xc4, 0xf0, 170));
    p.restore();
}

void drawSeekDots(QPainter& p, const PixelRect& body) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int mid = (body.top + body.bottom) / 2;
    // A beaded track, with a tick at every tenth of the span so that a click can be aimed.
    for (int i = 0; i <= 10; ++i) {
        // Integer steps: with left 0 and right 95, the ticks fall at 0, 9, 19, 28, … and the last
        // at 95. Eleven ticks are drawn, both ends included.
        const int x = body.left + (body.right - body.left) * i / 10;
        p.fillRect(x, body.top, 1, body.height(), ink::seekDim);
    }
    // The lit beads on every second pixel of the middle row are drawn after the ticks, so they
    // stay on top.
    for (int x = body.left; x <= body.right; x += 2) p.fillRect(x, mid, 1, 1, ink::seekLit);
    p.restore();
}

void drawMark(QPainter& p, Mark mark, double centreX, const PixelRect& rows) {
    const Glyph g = glyphOf(mark);
    if (g.rows == 0) return;
    // Rows are shared with the highlight, which falls one pixel below the glyph.
    const int w = static_cast<int>(g.row[0].size());
    const int left = snap(centreX, w);
    // The glyph's rows plus its highlight row are centred together, hence the size g.rows+1.
    const int top = snap((rows.top + rows.bottom + 1) / 2.0, g.rows + 1);
    p.save();
    plotGlyph(p, g, left + 1, top + 1, ink::engraveLight);
    plotGlyph(p, g, left, top, ink::text);
    p.restore();
}

void drawControl(QPainter& p, const Control& control, const PixelRect& markRows) {
    p.save();
    // The clip keeps each shape inside its body. It is lifted before drawMark, because the mark
    // rows lie outside the body.
    p.setClipRect(area(control.body));
    switch (control.shape) {
        case Shape::SeekDots:
            drawSeekDots(p, control.body);
            break;
        case Shape::Knob:
            drawKnob(p, control.body);
            break;
        case Shape::RoundButton:
            drawRoundButton(p, control.body, control.mark);
            break;
        case Shape::Pill:
            drawLightPill(p, control.body);
            break;
        case Shape::BluePill:
            drawBluePill(p, control.body);
            break;
    }
    p.restore();
    // Only plain pills take a mark in the mark rows; a round button draws its mark inside itself,
    // and other shapes draw none.
    if (control.shape == Shape::Pill && control.mark != Mark::None)
        drawMark(p, control.mark, area(control.body).center().x(), markRows);
}
