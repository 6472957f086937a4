// The painter's pictures: each control paints only inside its hot region (its symbol or caption
// aside), and the files shipped in resources/ are what the painter paints today.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "JpegWriter.h"
#include "Skins.h"
#include "platform/skin/JpegDecoder.h"

namespace {

const QString kResources = QStringLiteral(VURO_RESOURCES);

struct Picture {
    const char* name;
    QImage (*paint)(bool withControls);
    std::span<const Control> controls;
    PixelRect labelRows;
};

const Picture kPictures[] = {
    {"main", paintMainSkin, kMainControls, kMainMarkRow},
    {"playlist", paintPlaylistSkin, kPlaylistControls, kPlaylistCaptionRow},
};

bool inside(const PixelRect& r, int x, int y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

int channelGap(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

TEST(SkinPaint, ControlsPaintOnlyInsideTheirHotRegions) {
    for (const Picture& pic : kPictures) {
        SCOPED_TRACE(pic.name);
        const QImage with = pic.paint(true);
        const QImage without = pic.paint(false);
        ASSERT_EQ(with.size(), without.size());
        std::vector<int> strongInside(pic.controls.size(), 0);
        int strays = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const int gap = channelGap(with.pixel(x, y), without.pixel(x, y));
                if (gap == 0) continue;
                bool placed = y >= pic.labelRows.top && y <= pic.labelRows.bottom;
                for (size_t i = 0; i < pic.controls.size(); ++i)
                    if (inside(pic.controls[i].region.pixels(), x, y)) {
                        placed = true;
                        if (gap > 24) ++strongInside[i];
                    }
                if (!placed && ++strays <= 5) ADD_FAILURE() << "control ink at " << x << "," << y;
            }
        EXPECT_EQ(strays, 0);
        // Each control must also be plainly visible where it is clicked.
        for (size_t i = 0; i < pic.controls.size(); ++i) {
            const PixelRect& body = pic.controls[i].body;
            EXPECT_GE(strongInside[i] * 10, body.width() * body.height()) << pic.controls[i].name;
        }
    }
}

std::optional<RgbImage> decodeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    return decodeJpeg(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

// Tolerant of a rasteriser that differs in the last bit, not of a picture that changed.
void expectAlike(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    ASSERT_EQ(a.size(), b.size());
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i) total += std::abs(int(a[i]) - int(b[i]));
    EXPECT_LT(total / double(a.size()), 1.0)
        << "resources/ is stale: build the regenerate-skins target and commit the result";
}

TEST(SkinPaint, ShippedPicturesAreThePaintersOutput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char*, QImage> pictures[] = {{"main.jpg", paintMainSkin(true)},
                                                       {"playlist.jpg", paintPlaylistSkin(true)}};
    for (const auto& [file, image] : pictures) {
        SCOPED_TRACE(file);
        const QString fresh = dir.filePath(QString::fromLatin1(file));
        ASSERT_TRUE(writeBaselineJpeg(image, fresh, 92));
        const auto painted = decodeFile(fresh);
        const auto shipped = decodeFile(kResources + "/skins/" + file);
        ASSERT_TRUE(painted);
        ASSERT_TRUE(shipped);
        EXPECT_EQ(shipped->width, painted->width);
        EXPECT_EQ(shipped->height, painted->height);
        expectAlike(shipped->rgb, painted->rgb);
    }
}

TEST(SkinPaint, ShippedIconsAreThePaintersOutput) {
    for (const auto& [file, size] : {std::pair{"vuro.png", 256}, std::pair{"vuro-48.png", 48}}) {
        SCOPED_TRACE(file);
        QImage shipped(kResources + "/icons/" + file);
        ASSERT_FALSE(shipped.isNull());
        ASSERT_EQ(shipped.size(), QSize(size, size));
        ASSERT_TRUE(shipped.hasAlphaChannel());
        shipped = shipped.convertToFormat(QImage::Format_RGBA8888);
        const QImage painted = paintIcon(size).convertToFormat(QImage::Format_RGBA8888);
        EXPECT_EQ(qAlpha(shipped.pixel(0, 0)), 0) << "the corners are see-through";
        EXPECT_EQ(qAlpha(shipped.pixel(size / 2, size / 2)), 255);
        const auto* a = shipped.constBits();
        const auto* b = painted.constBits();
        expectAlike(std::vector<uint8_t>(a, a + shipped.sizeInBytes()),
                    std::vector<uint8_t>(b, b + painted.sizeInBytes()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // fonts need it; the test runs with the offscreen platform
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
