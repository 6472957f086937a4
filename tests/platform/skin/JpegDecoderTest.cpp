// The skin pictures the player ships, decoded by the real libjpeg, and the decoder's behaviour on
// data that is not a whole JPEG file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/skin/JpegDecoder.h"

namespace {

// A file that cannot be opened gives an empty vector, which every caller asserts against.
std::vector<uint8_t> readFile(const std::string& name) {
    std::ifstream in(std::string(VURO_RESOURCES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The marker of the first frame header: 0xC0 for a baseline sequential picture.
int frameMarker(const std::vector<uint8_t>& jpeg) {
    // Walks the segments that follow the FF D8 start marker. Each segment's two-byte big-endian
    // length counts itself but not its marker, hence the extra 2: a segment FF E0 00 10 at offset
    // 2 moves the walk to 2 + 2 + 16 = 20. C4, C8 and CC lie in the C0 to CF range without being
    // frame headers. -1 means a byte that is not a marker, or the end of the data before any frame
    // header.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return -1;
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return -1;
        const int marker = jpeg[at + 1];
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) return marker;
        at += 2 + size_t{jpeg[at + 2]} * 256 + jpeg[at + 3];
    }
    return -1;
}

struct Rgb {
    double r, g, b;
    // Rec. 601 luma weights, on the same 0 to 255 scale as the samples.
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// Mean colour of the 3x3 pixels around (x, y): JPEG blocks blur single pixels.
Rgb around(const RgbImage& image, int x, int y) {
    Rgb sum{0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Pixels are packed RGB, three bytes each, row after row. Every caller keeps x and y
            // at least one pixel from each edge, so the 3x3 window stays inside the buffer.
            const size_t i = (size_t(y + dy) * size_t(image.width) + size_t(x + dx)) * 3;
            sum.r += image.rgb[i] / 9.0;
            sum.g += image.rgb[i + 1] / 9.0;
            sum.b += image.rgb[i + 2] / 9.0;
        }
    return sum;
}

std::optional<RgbImage> decode(const std::vector<uint8_t>& bytes) {
    return decodeJpeg(bytes.data(), bytes.size());
}

TEST(SkinDecoder, MainPictureIsBaselineWithDarkDisplaysOnALightFace) {
    const std::vector<uint8_t> file = readFile("skins/main.jpg");
    ASSERT_FALSE(file.empty());
    // Checks how the shipped file is encoded, apart from whether it decodes.
    EXPECT_EQ(frameMarker(file), 0xC0);
    const auto image = decode(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 303);
    ASSERT_EQ(image->height, 93);
    // The buffer must hold exactly 303 x 93 x 3 = 84,537 bytes.
    ASSERT_EQ(image->rgb.size(), size_t{303} * 93 * 3);

    // Fixed sample points with wide thresholds, so that small differences in decoded colours do
    // not matter.
    const Rgb timeDisplay = around(*image, 72, 45);
    const Rgb titleDisplay = around(*image, 208, 32);
    const Rgb face = around(*image, 124, 40);   // between the two displays
    const Rgb frame = around(*image, 150, 91);  // the bottom of the frame
    EXPECT_LT(timeDisplay.luma(), 40);
    EXPECT_LT(titleDisplay.luma(), 40);
    EXPECT_GT(face.luma(), 160);
    EXPECT_GE(face.b, face.r) << "the face is grey-blue";
    EXPECT_LT(frame.luma(), face.luma() - 40);
}

TEST(SkinDecoder, PlaylistPictureIsBaselineWithAWhiteFieldAndBlueButtons) {
    const std::vector<uint8_t> file = readFile("skins/playlist.jpg");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(frameMarker(file), 0xC0);
    const auto image = decode(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 304);
    ASSERT_EQ(image->height, 199);

    const Rgb field = around(*image, 152, 93);
    const Rgb ground = around(*image, 150, 190 - 15);
    const Rgb band = around(*image, 150, 195);
    const Rgb addButton = around(*image, 42, 183);
    EXPECT_GT(field.r, 245);
    EXPECT_GT(field.g, 245);
    EXPECT_GT(field.b, 245);
    EXPECT_GT(ground.luma(), 160);
    EXPECT_GE(ground.b, ground.r);
    EXPECT_LT(band.luma(), ground.luma() - 30);
    EXPECT_LT(addButton.luma(), 120);
    EXPECT_GT(addButton.b, addButton.r + 30) << "the buttons are dark blue";
}

TEST(SkinDecoder, RejectsMissingAndForeignData) {
    const std::vector<uint8_t> file = readFile("skins/main.jpg");
    // A null pointer is refused even with a non-zero size, and a real buffer with size zero is
    // refused too.
    EXPECT_FALSE(decodeJpeg(nullptr, 0));
    EXPECT_FALSE(decodeJpeg(nullptr, 100));
    EXPECT_FALSE(decodeJpeg(file.data(), 0));
    // A PNG from the same resources is real image data of another kind and must be refused, not
    // misread.
    EXPECT_FALSE(decode(readFile("icons/vuro.png")));
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    EXPECT_FALSE(decode(text));
}

TEST(SkinDecoder, RejectsEveryTruncation) {
    const std::vector<uint8_t> file = readFile("skins/playlist.jpg");
    ASSERT_GT(file.size(), 1000u);
    // Cuts at 1, 2 and 3 bytes leave at most the start marker. The cut at size - 2 removes only
    // the last two bytes, where a JPEG file normally ends with its end-of-image marker.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{20}, file.size() / 4,
                       file.size() / 2, file.size() - 100, file.size() - 2}) {
        const std::vector<uint8_t> head(file.begin(), file.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(decode(head)) << "cut at " << cut;
    }
}

TEST(SkinDecoder, RejectsAHeaderThatClaimsAHugeOrEmptyPicture) {
    std::vector<uint8_t> file = readFile("skins/main.jpg");
    size_t sof = 0;
    // A plain byte scan for the first FF C0 pair; the bound keeps sof + 8 inside the file. A
    // result of 0 means nothing was found, since offset 0 holds FF D8.
    for (size_t i = 0; i + 9 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // Height at sof+5, width at sof+7, big-endian.
    for (const auto& [height, width] : {std::pair{0xFFFF, 0xFFFF}, std::pair{0, 303}}) {
        // 65535 x 65535 pixels would need about 12.9 GB of RGB, and a height of 0 gives no pixels;
        // both headers must be refused.
        std::vector<uint8_t> bad = file;
        bad[sof + 5] = uint8_t(height >> 8);
        bad[sof + 6] = uint8_t(height);
        bad[sof + 7] = uint8_t(width >> 8);
        bad[sof + 8] = uint8_t(width);
        EXPECT_FALSE(decode(bad)) << width << " x " << height;
    }
}

// A flipped byte anywhere must give either a refusal or a picture of the size the header
// declares; never a crash (the sanitizer build watches the memory side).
TEST(SkinDecoder, SurvivesAFlippedByteAnywhere) {
    const std::vector<uint8_t> file = readFile("skins/main.jpg");
    int refused = 0;
    // Flips every fifth byte. XOR with 0xA5 changes four bits at once. Each try starts from a
    // fresh copy, so the flips never add up.
    for (size_t at = 0; at < file.size(); at += 5) {
        std::vector<uint8_t> bad = file;
        bad[at] ^= 0xA5;
        const auto image = decode(bad);
        if (!image) {
            ++refused;
            continue;
        }
        ASSERT_GT(image->width, 0);
        ASSERT_GT(image->height, 0);
        ASSERT_EQ(image->rgb.size(), size_t(image->width) * size_t(image->height) * 3);
    }
    // At least one flip must be refused, so the loop really reached the checks that reject bad
    // data.
    EXPECT_GT(refused, 0);
}

}  // namespace
