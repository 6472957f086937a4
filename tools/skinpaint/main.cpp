// skinpaint RESOURCES-DIR
//   Paints the skin pictures and the program icon into RESOURCES-DIR/skins and
//   RESOURCES-DIR/icons, the files the player compiles in: each at 1x and, named NAME@2x, at
//   twice the detail for screens with a device pixel ratio of 2.
// skinpaint --mockup FILE.png
//   Writes both pictures as the window shows them, with stand-ins for the player's widgets.
// skinpaint --guide FILE.png
//   Writes the user's guide picture: both panels with every hot region numbered and explained.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "JpegWriter.h"
#include "Skins.h"

namespace {

constexpr int kJpegQuality = 92;

bool savePng(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "skinpaint: cannot write %s\n", path.toLocal8Bit().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application, not a screen: paint headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "--mockup") return savePng(paintMockup(), args[2]) ? 0 : 1;
    if (args.size() == 3 && args[1] == "--guide") return savePng(paintGuide(), args[2]) ? 0 : 1;
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: skinpaint RESOURCES-DIR | skinpaint --mockup FILE.png | skinpaint "
                     "--guide FILE.png\n");
        return 2;
    }
    const QDir root(args[1]);
    if (!root.mkpath("skins") || !root.mkpath("icons")) {
        std::fprintf(stderr, "skinpaint: cannot create folders in %s\n",
                     root.path().toLocal8Bit().constData());
        return 1;
    }
    bool ok = true;
    for (const int scale : {1, 2}) {
        const QString x = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        ok = ok &&
             writeBaselineJpeg(paintMainSkin(true, scale), root.filePath("skins/main" + x + ".jpg"),
                               kJpegQuality) &&
             writeBaselineJpeg(paintPlaylistSkin(true, scale),
                               root.filePath("skins/playlist" + x + ".jpg"), kJpegQuality) &&
             savePng(paintIcon(256, scale), root.filePath("icons/vuro" + x + ".png")) &&
             savePng(paintIcon(48, scale), root.filePath("icons/vuro-48" + x + ".png"));
    }
    return ok ? 0 : 1;
}
