/*
 * Loads a skin picture from the compiled resources: the resource path is picked by the shown
 * language, the picture and the detail, the bytes are decoded with the skin's JPEG decoder into an
 * RGB image, and the image becomes a pixmap whose device pixel ratio equals the detail. The result
 * keeps the picture's logical size on any screen.
 */
#include "player/SkinPictures.h"

#include <QFile>
#include <QImage>
#include <QLabel>

#include "platform/skin/JpegDecoder.h"
#include "player/Language.h"

namespace {

// The pictures with English captions go with the English catalogue.
QString resourceName(SkinPicture which, int detail) {
    const QString folder = shownLanguage() == Language::English ? QStringLiteral(":/skins/en/")
                                                                : QStringLiteral(":/skins/");
    const QString name =
        which == SkinPicture::Main ? QStringLiteral("main") : QStringLiteral("playlist");
    return folder + name + (detail >= 2 ? QStringLiteral("@2x.jpg") : QStringLiteral(".jpg"));
}

QImage decodeResource(const QString& resource) {
    QFile file(resource);
    // A resource that will not open, or bytes the decoder rejects, give a null image, and so a
    // null pixmap.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const auto image = decodeJpeg(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                  static_cast<size_t>(bytes.size()));
    if (!image) return {};
    const QImage rgb(image->rgb.data(), image->width, image->height, image->width * 3,
                     QImage::Format_RGB888);
    return rgb.copy();  // copy: the decoded buffer dies here
}

}  // namespace

int skinDetailFor(qreal devicePixelRatio) { return devicePixelRatio > 1.0 ? 2 : 1; }

QPixmap skinPicture(SkinPicture which, qreal devicePixelRatio) {
    const int detail = skinDetailFor(devicePixelRatio);
    QPixmap pixmap = QPixmap::fromImage(decodeResource(resourceName(which, detail)));
    // At ratio 2, a picture with twice the pixels each way lays out at half its pixel size, so
    // widgets placed over it keep their places.
    pixmap.setDevicePixelRatio(detail);
    return pixmap;
}

void showSkinPicture(QLabel* label, SkinPicture which) {
    label->setPixmap(skinPicture(which, label->devicePixelRatioF()));
}
