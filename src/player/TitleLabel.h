// The track title: right-aligned in its designed box with every glyph whole. A CJK serif face's
// glyphs at the designed 12 pixels, with Latin descenders (p g y _), are taller than the 11-pixel
// box, and a plain label would cut them at both edges. Here the text is placed by its ink as
// rendered at the screen's scale, not by the font's line: the font shrinks from the designed
// size (never below kSmallestTitlePixels) until the ink fits the box's height, and a title wider
// than the box loses its beginning to "…" instead of half a glyph. text() stays the whole title.
// GUI thread only.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>

inline constexpr int kSmallestTitlePixels = 7;

class TitleLabel : public QLabel {
  public:
    using QLabel::QLabel;

    // Draws the title as the label shows it, onto any painter whose origin is the label's top
    // left; nothing outside the box is clipped here (the label's own painting clips as every
    // widget does, and tests look at what would fall outside).
    void paintTitle(QPainter& painter) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Where and how the title is drawn at one scale, in device pixels from the box's top left.
    struct Fit {
        QString text;  // the title, or its end after "…"
        QFont font;
        QPoint origin;  // the baseline's start
    };
    Fit fitAt(qreal devicePixelRatio) const;

    mutable QString fittedText_;
    mutable qreal fittedRatio_ = 0;
    mutable QSize fittedSize_;
    mutable QFont fittedFont_;
    mutable Fit fit_;
};
