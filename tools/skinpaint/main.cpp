// skinpaint RESOURCES-DIR CATALOGUE
//   Paints the skin pictures and the program icon into RESOURCES-DIR/skins and
//   RESOURCES-DIR/icons, the files the player compiles in: each at 1x and, named NAME@2x, at
//   twice the detail for screens with a device pixel ratio of 2. The pictures are painted
//   again with the texts of CATALOGUE (the English vuro_en.qm) into RESOURCES-DIR/skins/en.
// skinpaint --mockup FILE.png [CATALOGUE]
//   Writes both pictures as the window shows them, with stand-ins for the player's widgets.
// skinpaint --guide FILE.png CATALOGUE
//   Writes the user's guide picture: both faces, Chinese and English, with every hot region
//   numbered and explained.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "Drawing.h"
#include "JpegWriter.h"
#include "Skins.h"

namespace {

constexpr int kJpegQuality = 92;

bool writePictures(const QDir& folder) {
    for (const int scale : {1, 2}) {
        const QString x = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        if (!writeBaselineJpeg(paintMainSkin(true, scale), folder.filePath("main" + x + ".jpg"),
                               kJpegQuality) ||
            !writeBaselineJpeg(paintPlaylistSkin(true, scale),
                               folder.filePath("playlist" + x + ".jpg"), kJpegQuality)) {
            return false;
        }
    }
    return true;
}

bool savePng(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "skinpaint: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

int usage() {
    std::fprintf(stderr,
                 "usage: skinpaint RESOURCES-DIR CATALOGUE | skinpaint --mockup FILE.png "
                 "[CATALOGUE] | skinpaint --guide FILE.png CATALOGUE\n");
    return 2;
}

bool catalogueLoaded(const EnglishFace& face, const QString& catalogue) {
    if (face.loaded()) return true;
    std::fprintf(stderr, "skinpaint: cannot read the catalogue %s\n",
                 catalogue.toLocal8Bit().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application, not a screen: paint headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.size() <= 4 && args[1] == "--mockup") {
        if (args.size() == 3) return savePng(paintMockup(), args[2]) ? 0 : 1;
        const EnglishFace english(args[3]);
        if (!catalogueLoaded(english, args[3])) return 1;
        return savePng(paintMockup(), args[2]) ? 0 : 1;
    }
    if (args.size() == 4 && args[1] == "--guide") {
        return savePng(paintGuide(args[3]), args[2]) ? 0 : 1;
    }
    if (args.size() != 3) return usage();
    const QDir root(args[1]);
    if (!root.mkpath("skins/en") || !root.mkpath("icons")) {
        std::fprintf(stderr, "skinpaint: cannot create folders in %s\n",
                     root.path().toLocal8Bit().constData());
        return 1;
    }
    bool ok = writePictures(QDir(root.filePath("skins")));
    for (const int scale : {1, 2}) {
        const QString x = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        ok = ok && savePng(paintIcon(256, scale), root.filePath("icons/vuro" + x + ".png")) &&
             savePng(paintIcon(48, scale), root.filePath("icons/vuro-48" + x + ".png"));
    }
    const EnglishFace english(args[2]);
    if (!catalogueLoaded(english, args[2])) return 1;
    return ok && writePictures(QDir(root.filePath("skins/en"))) ? 0 : 1;
}
