// The painter's pictures, in both faces (the design's Chinese one, and the English one painted
// with the texts of the English catalogue): each control paints only inside its hot region (its
// symbol or caption aside), the English texts stay in the boxes of the Chinese ones, and the files
// shipped in resources/ are what the painter paints today.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Drawing.h"
#include "JpegWriter.h"
#include "Skins.h"
#include "platform/skin/JpegDecoder.h"

namespace {

const QString kResources = QStringLiteral(VURO_RESOURCES);
const QString kCatalogue = QStringLiteral(VURO_CATALOGUE);

// The faces every picture is painted in: the design's, and the English one.
struct Face {
    const char* name;
    const char* folder;  // under resources/skins
    bool english;
};
const Face kFaces[] = {{"Chinese", "", false}, {"English", "en/", true}};

// While it lives, the painters paint in that face.
class Painting {
  public:
    explicit Painting(const Face& face) {
        if (face.english) {
            english_.emplace(kCatalogue);
            EXPECT_TRUE(english_->loaded()) << "cannot read " << kCatalogue.toStdString();
        }
    }

  private:
    std::optional<EnglishFace> english_;
};

struct Picture {
    const char* name;
    QImage (*paint)(bool withControls, int scale);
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

std::vector<std::pair<const Face*, const Picture*>> facesAndPictures() {
    std::vector<std::pair<const Face*, const Picture*>> all;
    for (const Face& face : kFaces)
        for (const Picture& pic : kPictures) all.emplace_back(&face, &pic);
    return all;
}

TEST(SkinPaint, ControlsPaintOnlyInsideTheirHotRegions) {
    for (const auto& [face, pic] : facesAndPictures()) {
        SCOPED_TRACE(std::string(face->name) + " " + pic->name);
        const Painting painting(*face);
        const QImage with = pic->paint(true, 1);
        const QImage without = pic->paint(false, 1);
        ASSERT_EQ(with.size(), without.size());
        std::vector<int> strongInside(pic->controls.size(), 0);
        int strays = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const int gap = channelGap(with.pixel(x, y), without.pixel(x, y));
                if (gap == 0) continue;
                bool placed = y >= pic->labelRows.top && y <= pic->labelRows.bottom;
                for (size_t i = 0; i < pic->controls.size(); ++i)
                    if (inside(pic->controls[i].region.pixels(), x, y)) {
                        placed = true;
                        if (gap > 24) ++strongInside[i];
                    }
                if (!placed && ++strays <= 5) ADD_FAILURE() << "control ink at " << x << "," << y;
            }
        EXPECT_EQ(strays, 0);
        // Each control must also be plainly visible where it is clicked.
        for (size_t i = 0; i < pic->controls.size(); ++i) {
            const PixelRect& body = pic->controls[i].body;
            EXPECT_GE(strongInside[i] * 10, body.width() * body.height()) << pic->controls[i].name;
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

// At twice the detail a control still paints only inside its hot region, twice as large.
TEST(SkinPaint, DoubleDetailControlsStayInsideTheirHotRegions) {
    for (const auto& [face, pic] : facesAndPictures()) {
        SCOPED_TRACE(std::string(face->name) + " " + pic->name);
        const Painting painting(*face);
        const QImage with = pic->paint(true, 2);
        const QImage without = pic->paint(false, 2);
        ASSERT_EQ(with.size(), pic->paint(true, 1).size() * 2);
        int strays = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (channelGap(with.pixel(x, y), without.pixel(x, y)) == 0) continue;
                bool placed = y / 2 >= pic->labelRows.top && y / 2 <= pic->labelRows.bottom;
                for (const Control& c : pic->controls)
                    placed = placed || inside(c.region.pixels(), x / 2, y / 2);
                if (!placed && ++strays <= 5) ADD_FAILURE() << "control ink at " << x << "," << y;
            }
        EXPECT_EQ(strays, 0);
    }
}

// The 2x picture is a new drawing, not the 1x one enlarged: more distinct edges per row than an
// enlargement of the 1x picture could have, and on average the same colours where both agree.
TEST(SkinPaint, DoubleDetailIsDrawnNotEnlarged) {
    for (const Picture& pic : kPictures) {
        SCOPED_TRACE(pic.name);
        const QImage fine = pic.paint(true, 2).convertToFormat(QImage::Format_RGB32);
        const QImage coarse = pic.paint(true, 1).convertToFormat(QImage::Format_RGB32);
        const QImage enlarged =
            coarse.scaled(fine.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        int differingBlocks = 0;
        double gap = 0;
        for (int y = 0; y < coarse.height(); ++y)
            for (int x = 0; x < coarse.width(); ++x) {
                const QRgb c = coarse.pixel(x, y);
                bool differs = false;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int g = channelGap(fine.pixel(2 * x + dx, 2 * y + dy), c);
                        differs = differs || g > 8;
                        gap += g;
                    }
                differingBlocks += differs;
            }
        EXPECT_NE(fine, enlarged);
        EXPECT_GT(differingBlocks, coarse.width() * coarse.height() / 50) << "looks enlarged";
        EXPECT_LT(gap / (4.0 * coarse.width() * coarse.height()), 12.0) << "not the same picture";
    }
}

TEST(SkinPaint, ShippedPicturesAreThePaintersOutput) {
    for (const Face& face : kFaces) {
        SCOPED_TRACE(face.name);
        const Painting painting(face);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        struct Shipped {
            const char* file;
            QImage painted;
            int width, height;
        };
        const Shipped pictures[] = {
            {"main.jpg", paintMainSkin(true, 1), kMainWidth, kMainHeight},
            {"playlist.jpg", paintPlaylistSkin(true, 1), kPlaylistWidth, kPlaylistHeight},
            {"main@2x.jpg", paintMainSkin(true, 2), 2 * kMainWidth, 2 * kMainHeight},
            {"playlist@2x.jpg", paintPlaylistSkin(true, 2), 2 * kPlaylistWidth,
             2 * kPlaylistHeight}};
        for (const auto& [file, image, width, height] : pictures) {
            SCOPED_TRACE(file);
            const QString fresh = dir.filePath(QString::fromLatin1(file));
            ASSERT_TRUE(writeBaselineJpeg(image, fresh, 92));
            const auto painted = decodeFile(fresh);
            const auto shipped = decodeFile(kResources + "/skins/" + face.folder + file);
            ASSERT_TRUE(painted);
            ASSERT_TRUE(shipped);
            ASSERT_EQ(shipped->width, width);
            ASSERT_EQ(shipped->height, height);
            EXPECT_EQ(painted->width, width);
            EXPECT_EQ(painted->height, height);
            expectAlike(shipped->rgb, painted->rgb);
        }
    }
}

TEST(SkinPaint, ShippedIconsAreThePaintersOutput) {
    struct ShippedIcon {
        const char* file;
        int size, scale;
    };
    for (const auto& [file, size, scale] :
         {ShippedIcon{"vuro.png", 256, 1}, ShippedIcon{"vuro-48.png", 48, 1},
          ShippedIcon{"vuro@2x.png", 256, 2}, ShippedIcon{"vuro-48@2x.png", 48, 2}}) {
        SCOPED_TRACE(file);
        QImage shipped(kResources + "/icons/" + file);
        ASSERT_FALSE(shipped.isNull());
        ASSERT_EQ(shipped.size(), QSize(size, size) * scale);
        ASSERT_TRUE(shipped.hasAlphaChannel());
        shipped = shipped.convertToFormat(QImage::Format_RGBA8888);
        const QImage painted = paintIcon(size, scale).convertToFormat(QImage::Format_RGBA8888);
        EXPECT_EQ(qAlpha(shipped.pixel(0, 0)), 0) << "the corners are see-through";
        EXPECT_EQ(qAlpha(shipped.pixel(shipped.width() / 2, shipped.height() / 2)), 255);
        const auto* a = shipped.constBits();
        const auto* b = painted.constBits();
        expectAlike(std::vector<uint8_t>(a, a + shipped.sizeInBytes()),
                    std::vector<uint8_t>(b, b + painted.sizeInBytes()));
    }
}

// Where the English face may differ from the Chinese one: the boxes of the texts, the engraved
// light one row below them included, and on the playlist picture the title's row (its rule is
// cut where the title ends) and the captions' row.
std::vector<PixelRect> textPlaces(const char* picture) {
    if (std::string_view(picture) == "main") {
        std::vector<PixelRect> places = {{65, 3, 124, 14}};  // the product's name
        for (const Caption& c : kMainCaptions)
            places.push_back({c.box.left, c.box.top, c.box.right, c.box.bottom + 1});
        return places;
    }
    return {{0, kPlaylistTitle.box.top, kPlaylistWidth - 1, kPlaylistTitle.box.bottom + 1},
            {0, kPlaylistCaptionRow.top, kPlaylistWidth - 1, kPlaylistCaptionRow.bottom}};
}

TEST(SkinPaint, EnglishTextsStayInTheBoxesOfTheChineseOnes) {
    for (const Picture& pic : kPictures) {
        SCOPED_TRACE(pic.name);
        const QImage chinese = pic.paint(true, 1);
        QImage english;
        {
            const Painting painting(kFaces[1]);
            english = pic.paint(true, 1);
        }
        const std::vector<PixelRect> places = textPlaces(pic.name);
        std::vector<int> changedIn(places.size(), 0);
        int strays = 0;
        for (int y = 0; y < chinese.height(); ++y)
            for (int x = 0; x < chinese.width(); ++x) {
                if (channelGap(chinese.pixel(x, y), english.pixel(x, y)) == 0) continue;
                bool placed = false;
                for (size_t i = 0; i < places.size(); ++i)
                    if (inside(places[i], x, y)) {
                        placed = true;
                        ++changedIn[i];
                    }
                if (!placed && ++strays <= 5) ADD_FAILURE() << "English ink at " << x << "," << y;
            }
        EXPECT_EQ(strays, 0);
        // And every text was written anew: the catalogue reached the painter.
        for (size_t i = 0; i < places.size(); ++i) EXPECT_GT(changedIn[i], 10) << "place " << i;
    }
}

// A text wider than its box would be cut at the box's edge, which the Chinese ones never reach:
// on the last column of each box of the main picture the faces agree.
TEST(SkinPaint, EnglishTextsAreNotCutAtTheEdgeOfTheirBoxes) {
    const QImage chinese = paintMainSkin(true, 1);
    QImage english;
    {
        const Painting painting(kFaces[1]);
        english = paintMainSkin(true, 1);
    }
    for (const PixelRect& box : textPlaces("main")) {
        SCOPED_TRACE(box.right);
        for (int y = box.top; y <= box.bottom; ++y)
            EXPECT_LE(channelGap(chinese.pixel(box.right, y), english.pixel(box.right, y)), 8)
                << "a text reaches the right edge of its box at row " << y;
    }
}

// The captions above the playlist's buttons stay apart in either face: the columns that carry
// their ink fall into exactly one run per caption.
TEST(SkinPaint, PlaylistCaptionsStandApart) {
    const int firstPillLeft = kPlaylistControls[1].body.left - 12;
    const int lastPillRight = std::end(kPlaylistControls)[-1].body.right + 12;
    for (const Face& face : kFaces) {
        SCOPED_TRACE(face.name);
        const Painting painting(face);
        const QImage with = paintPlaylistSkin(true, 1);
        const QImage without = paintPlaylistSkin(false, 1);
        int runs = 0;
        int blank = 99;
        for (int x = firstPillLeft; x <= lastPillRight; ++x) {
            bool ink = false;
            for (int y = kPlaylistCaptionRow.top; y <= kPlaylistCaptionRow.bottom; ++y)
                ink = ink || channelGap(with.pixel(x, y), without.pixel(x, y)) > 24;
            if (ink && blank >= 3) ++runs;
            blank = ink ? 0 : blank + 1;
        }
        EXPECT_EQ(runs, 4);
    }
}

// The guide in the README is drawn from the same tables, so it cannot describe a layout that has
// changed since.
TEST(SkinPaint, CommittedGuideIsThePaintersOutput) {
    QImage shipped(QStringLiteral(VURO_DOCS "/guide.png"));
    ASSERT_FALSE(shipped.isNull());
    const QImage painted = paintGuide(kCatalogue).convertToFormat(QImage::Format_RGB888);
    shipped = shipped.convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shipped.size(), painted.size())
        << "docs/guide.png is stale: build the regenerate-skins target and commit the result";
    // A changed word or line changes few pixels, but plainly; a rasteriser's last bit does not.
    int changed = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            changed += channelGap(shipped.pixel(x, y), painted.pixel(x, y)) > 48;
    EXPECT_LT(changed, 20)
        << "docs/guide.png is stale: build the regenerate-skins target and commit the result";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // fonts need it; the test runs with the offscreen platform
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
