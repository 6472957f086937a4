// Writes a picture as a baseline JFIF JPEG, the one format the player's decoder is guaranteed
// to read everywhere libjpeg runs.
#pragma once

#include <QImage>
#include <QString>

// quality 1..100. Chroma is kept at full resolution: the skins are made of 1-pixel lines and
// small coloured text, which 4:2:0 subsampling smears. Returns false (with a message on stderr)
// when the file cannot be written.
bool writeBaselineJpeg(const QImage& image, const QString& path, int quality);
