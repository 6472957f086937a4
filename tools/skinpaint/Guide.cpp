#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Drawing.h"
#include "Skins.h"

// The guide's own layout: where each badge sits, beside the picture, so that its leader line
// reaches the region without crossing another control. Everything else comes from the layout
// tables, so the guide follows any change to them.
namespace {

// Device pixels per canvas unit. paintGuide makes it the image's device pixel ratio, so every
// coordinate here stays in canvas units.
constexpr int kScale = 2;
// The Chinese face at the left, the English one beside it, the legend at the right.
constexpr QPointF kMainOrigin(24, 40);
// The playlist picture sits 34 units below the main one.
constexpr QPointF kPlaylistOrigin(24, 40 + kMainHeight + 34);
// Each face takes the playlist's width plus a 44-unit gutter, and the legend starts after two of
// these.
constexpr QPointF kEnglishShift(kPlaylistWidth + 44, 0);
constexpr double kLegendLeft = 24 + 2 * (kPlaylistWidth + 44);
constexpr double kLegendWidth = 340;
constexpr double kFootnoteTop = kPlaylistOrigin.y() + kPlaylistHeight + 24;
// The canvas ends at the legend's right edge and 24 units below the footnote's top.
constexpr QSize kCanvas(int(kLegendLeft + kLegendWidth), int(kFootnoteTop) + 24);
constexpr double kBadgeRadius = 6.5;

const QColor kAccent(0xd0, 0x1c, 0x5b);
const QColor kWidgetAccent(0x1f, 0x6f, 0xb5);
const QColor kPaper(0xfb, 0xfb, 0xfc);
const QColor kInk(0x1d, 0x24, 0x30);

struct Badge {
    RegionId id;
    QPointF at;  // relative to its picture's origin
};

constexpr Badge kMainBadges[] = {
    {RegionId::Seek, {318, 42}},      {RegionId::Playlist, {114, 107}},
    {RegionId::Minimise, {275, -13}}, {RegionId::Close, {292, -13}},
    {RegionId::Loop, {36, 107}},      {RegionId::Previous, {135, 107}},
    {RegionId::Stop, {158, 107}},     {RegionId::Play, {195, 107}},
    {RegionId::Pause, {232, 107}},    {RegionId::Next, {256, 107}},
    {RegionId::Open, {278, 107}},
};

constexpr Badge kPlaylistBadges[] = {
    {RegionId::ListClose, {318, 9}},   {RegionId::ListAdd, {42, 212}},
    {RegionId::ListDelete, {70, 212}}, {RegionId::ListChoose, {101, 212}},
    {RegionId::ListSave, {130, 212}},
};

// Widgets that are no hot region but that a newcomer wants named.
struct WidgetNote {
    const char* letter;
    const char* overlay;
    bool onPlaylist;
    QPointF at;
    const char* text;
};

constexpr WidgetNote kWidgetNotes[] = {
    {"A", "ProgressBar1", false, {-13, 46}, "volume: click or drag (system mixer)"},
    {"B", "showhint", false, {208, -13}, "status box: the hint of the region below the pointer"},
    {"C", "ListBox", true, {318, 92}, "the playlist: click an entry to play it"},
};

// A playlist note always takes the first playlist overlay. A main note is looked up by name, and
// an unknown name falls back to the first main overlay.
const PixelRect& overlayRect(const WidgetNote& note) {
    if (note.onPlaylist) return kPlaylistOverlays[0].rect;
    for (const Overlay& o : kMainOverlays)
        if (std::string_view(note.overlay) == o.name) return o.rect;
    return kMainOverlays[0].rect;
}

// The point of r nearest to from.
QPointF nearestPoint(const QRectF& r, const QPointF& from) {
    // Clamping each coordinate on its own gives the nearest point of the rectangle, and a point
    // inside comes back unchanged. Example: r spanning 10..20 both ways and from at (5, 30) give
    // (10, 20).
    return {std::clamp(from.x(), r.left(), r.right()), std::clamp(from.y(), r.top(), r.bottom())};
}

void drawBadge(QPainter& p, const QPointF& centre, const QString& label, const QColor& colour) {
    p.save();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(colour);
    p.drawEllipse(centre, kBadgeRadius, kBadgeRadius);
    // Two-character labels get the smaller size so they fit the 13-unit disc.
    QFont font = skinFont(label.size() > 1 ? 8 : 9, false, QFont::Bold);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box is the disc's square lifted half a unit.
    const QRectF box(centre.x() - kBadgeRadius, centre.y() - kBadgeRadius - 0.5, 2 * kBadgeRadius,
                     2 * kBadgeRadius);
    p.drawText(box, Qt::AlignCenter, label);
    p.restore();
}

// The region's outline, the leader from the badge to it, then the badge above both.
void markArea(QPainter& p, const QPointF& origin, const PixelRect& pixels, const QPointF& at,
              const QString& label, const QColor& colour) {
    const QRectF r = area(pixels).translated(origin);
    const QPointF badge = origin + at;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1));
    // Shrinking by half a unit puts the one-unit pen on the region's own border pixels rather than
    // astride its edge.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(colour, 0.75));
    // The leader ends at the outline's nearest point, so it never enters the region. The badge is
    // drawn last and covers its start.
    p.drawLine(badge, nearestPoint(r, badge));
    p.restore();
    drawBadge(p, badge, label, colour);
}

double heading(QPainter& p, double left, double y, const QString& text) {
    p.setFont(skinFont(11, false, QFont::Bold));
    p.setPen(kInk);
    p.drawText(QRectF(left, y, kLegendWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
    // This is the 16-unit line plus 2 units of space.
    return y + 18;
}

double legendHeading(QPainter& p, double y, const QString& text) {
    return heading(p, kLegendLeft, y, text);
}

// What a region does, then the hint each face shows for it.
double legendRow(QPainter& p, double y, const QString& label, const QColor& colour,
                 const QString& english, const QStringList& hints = {}) {
    drawBadge(p, QPointF(kLegendLeft + kBadgeRadius, y + 7), label, colour);
    p.setFont(skinFont(10));
    p.setPen(kInk);
    const QRectF text(kLegendLeft + 2 * kBadgeRadius + 5, y, kLegendWidth, 14);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, english);
    // Hints start 6 units after the measured width of the description. Each is quoted and followed
    // by a 4-unit gap.
    double after = text.left() + p.fontMetrics().horizontalAdvance(english) + 6;
    p.setPen(QColor(0x5a, 0x64, 0x73));
    for (const QString& hint : hints) {
        const QString quoted = QStringLiteral("“%1”").arg(hint);
        p.drawText(QRectF(after, y, kLegendWidth, 14), Qt::AlignLeft | Qt::AlignVCenter, quoted);
        after += p.fontMetrics().horizontalAdvance(quoted) + 4;
    }
    // Legend rows are 15 units apart.
    return y + 15;
}

int numberOf(RegionId id) {
    // Numbers run from 1 through the main controls and continue through the playlist ones. An id
    // found in neither gives 0.
    int n = 1;
    for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist})
        for (const Control& c : controls(picture)) {
            if (c.id == id) return n;
            ++n;
        }
    return 0;
}

// One face: both panels with their widgets, every region outlined and numbered, the widgets
// lettered. shift moves it from the place of the Chinese face.
void paintFace(QPainter& p, const QPointF& shift) {
    p.save();
    p.translate(kMainOrigin + shift);
    // Passing kScale renders the panel at device resolution, and its device pixel ratio keeps it
    // at logical size on the canvas.
    paintMainWithWidgets(p, kScale);
    p.restore();
    p.save();
    p.translate(kPlaylistOrigin + shift);
    paintPlaylistWithWidgets(p, kScale);
    p.restore();
    // Badges are drawn after both panels so that no panel covers them.
    for (const Badge& b : kMainBadges)
        markArea(p, kMainOrigin + shift, control(b.id).region.pixels(), b.at,
                 QString::number(numberOf(b.id)), kAccent);
    for (const Badge& b : kPlaylistBadges)
        markArea(p, kPlaylistOrigin + shift, control(b.id).region.pixels(), b.at,
                 QString::number(numberOf(b.id)), kAccent);
    for (const WidgetNote& n : kWidgetNotes)
        markArea(p, (n.onPlaylist ? kPlaylistOrigin : kMainOrigin) + shift, overlayRect(n), n.at,
                 QString::fromLatin1(n.letter), kWidgetAccent);
}

}  // namespace

QImage paintGuide(const QString& catalogue) {
    // In device pixels the image is kScale times the canvas.
    QImage image(kCanvas * kScale, QImage::Format_RGB32);
    image.setDevicePixelRatio(kScale);
    // RGB32 has no transparency, so the whole sheet is first filled with paper.
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    heading(p, kMainOrigin.x(), 4, QStringLiteral("中文界面 (the design's face)"));
    paintFace(p, {});
    QStringList englishHints;
    {
        // The catalogue is installed only for this block. The face painted before it keeps the
        // source texts, and this face and the collected hints use the catalogue.
        const EnglishFace english(catalogue);
        heading(p, kMainOrigin.x() + kEnglishShift.x(), 4,
                english.loaded() ? QStringLiteral("English face")
                                 : QStringLiteral("English face: no catalogue"));
        paintFace(p, kEnglishShift);
        for (SkinPicture picture : {SkinPicture::Main, SkinPicture::Playlist})
            for (const Control& c : controls(picture)) englishHints << skinText(c.hint);
    }

    int number = 1;
    // The legend starts 8 units above the pictures' top.
    double y = kMainOrigin.y() - 8;
    const auto regionRows = [&](SkinPicture picture) {
        for (const Control& c : controls(picture)) {
            y = legendRow(p, y, QString::number(number), kAccent,
                          QString::fromUtf8(regionLabel(c.id)),
                          {QString::fromUtf8(c.hint), englishHints[number - 1]});
            ++number;
        }
    };
    y = legendHeading(p, y, QStringLiteral("Main panel"));
    regionRows(SkinPicture::Main);
    // The extra 6 units separate the sections.
    y = legendHeading(p, y + 6, QStringLiteral("Playlist panel"));
    regionRows(SkinPicture::Playlist);
    y = legendHeading(p, y + 6, QStringLiteral("Not buttons"));
    for (const WidgetNote& n : kWidgetNotes)
        y = legendRow(p, y, QString::fromLatin1(n.letter), kWidgetAccent,
                      QString::fromUtf8(n.text));
    p.setFont(skinFont(10));
    p.setPen(kInk);
    // The footnote spans the canvas less a 24-unit margin on each side.
    p.drawText(QRectF(kMainOrigin.x(), kFootnoteTop, kCanvas.width() - 2 * kMainOrigin.x(), 16),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Anywhere else on the main panel: drag to move the window. The right "
                              "button opens the menu “功能菜单” (“Functions”)."));
    p.end();
    return image;
}
