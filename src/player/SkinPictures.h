// The skin pictures at the detail the screen can show: the painter ships each picture at 1x and
// at 2x (the same geometry drawn with twice the pixels each way). The player shows either at the
// picture's logical size, so the window, its hot regions and the widgets laid over the pictures
// keep their places whatever the screen's scale.
//
// Threads: the GUI thread (QPixmap).
#pragma once

#include <QPixmap>

#include "platform/skin/SkinLayout.h"

class QLabel;

// The detail a screen of that device pixel ratio takes: 1 at 1 or below, else 2. A ratio between
// (1.25, say) takes the 2x picture, which Qt shrinks to fit: side by side on such a screen, the
// shrunk 2x kept the texts and outlines crisp where the enlarged 1x blurred them.
int skinDetailFor(qreal devicePixelRatio);

// The picture at the detail for devicePixelRatio, decoded from the resources with the skin's
// own JPEG decoder and carrying its detail as the pixmap's device pixel ratio, so that its
// logical size is always the design's (303 x 93, 304 x 199). A null pixmap when the resource is
// missing or damaged.
QPixmap skinPicture(SkinPicture which, qreal devicePixelRatio);

// Shows the picture on label at the detail of the screen the label is on now. Call it again when
// the window moves to another screen or its screen's scale changes.
void showSkinPicture(QLabel* label, SkinPicture which);
