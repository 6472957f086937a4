#include "player/TitleLabel.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <cmath>

namespace {

// Columns kept free at the right edge: a screen with sub-pixel antialiasing spreads the ink one
// pixel further sideways than the grey antialiasing it is measured with.
constexpr int kRightMargin = 1;

// The ink of text drawn in font with its baseline at a whole device pixel, in device pixels
// from that baseline start; empty for text without ink.
QRect inkOf(const QString& text, const QFont& font, qreal ratio) {
    const int em = std::max(font.pixelSize(), 1);
    const QFontMetricsF metrics(font);
    const int margin = static_cast<int>(std::ceil(2 * em * ratio));
    const QSize size(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(text) * ratio)) + 2 * margin,
        static_cast<int>(std::ceil(4 * em * ratio)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    const QPoint origin(margin, static_cast<int>(std::ceil(2.5 * em * ratio)));
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(origin) / ratio, text);
    }
    int left = size.width(), right = -1, top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(-origin);
}

// The text from its index-th character on, after an ellipsis; whole surrogate pairs only.
QString endOf(const QString& text, qsizetype index) {
    while (index < text.size() && text.at(index).isLowSurrogate()) ++index;
    return QStringLiteral("…") + text.mid(index);
}

}  // namespace

TitleLabel::Fit TitleLabel::fitAt(qreal ratio) const {
    const QString title = text();
    if (title == fittedText_ && ratio == fittedRatio_ && size() == fittedSize_ &&
        font() == fittedFont_)
        return fit_;
    const int boxWidth = static_cast<int>(std::floor(width() * ratio)) - kRightMargin;
    const int boxHeight = static_cast<int>(std::floor(height() * ratio));

    Fit fit{title, font(), {}};
    QRect ink = inkOf(fit.text, fit.font, ratio);
    for (int pixels = font().pixelSize() - 1;
         ink.height() > boxHeight && pixels >= kSmallestTitlePixels; --pixels) {
        fit.font.setPixelSize(pixels);
        ink = inkOf(fit.text, fit.font, ratio);
    }
    // Drop characters from the beginning until the rest fits beside the ellipsis, starting a
    // little before where the font's advances say it will.
    qsizetype cut = 1;
    if (ink.width() > boxWidth) {
        const QString guess =
            QFontMetricsF(fit.font).elidedText(title, Qt::ElideLeft, boxWidth / ratio);
        cut = std::max<qsizetype>(1, title.size() - guess.size() - 2);
    }
    for (; ink.width() > boxWidth && cut < title.size(); ++cut) {
        fit.text = endOf(title, cut);
        ink = inkOf(fit.text, fit.font, ratio);
    }
    // Right-aligned by the ink, and centred on the box's height: what the font adds above and
    // below the glyphs plays no part.
    fit.origin = QPoint(boxWidth - 1 - ink.right(), (boxHeight - ink.height()) / 2 - ink.top());

    fittedText_ = title;
    fittedRatio_ = ratio;
    fittedSize_ = size();
    fittedFont_ = font();
    fit_ = fit;
    return fit;
}

void TitleLabel::paintTitle(QPainter& painter) const {
    if (text().isEmpty()) return;
    const qreal ratio = painter.device()->devicePixelRatio();
    const Fit fit = fitAt(ratio);
    painter.save();
    painter.setFont(fit.font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPointF(fit.origin) / ratio, fit.text);
    painter.restore();
}

void TitleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintTitle(painter);
}
