// The seal picture: loading it from files of each format and from a web
// address (with what is refused), its zoom, the placement cursor, the RGB
// bytes of the seal image at each rotation, the date stamp on it, and
// graying.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/GifProbe.h"
#include "seals/PictureFiles.h"
#include "seals/SealFolders.h"
#include "seals/SealObjectEdits.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "server/DocServer.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Colours are written as 0xRRGGBB without alpha; checks add 0xFF000000 for an opaque pixel or mask
// with 0xFFFFFF.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class SealPicture : public ::testing::Test {
  protected:
    SealPicture() : seal_(&viewer_, nullptr, nullptr) {}

    // A picture file in the test's folder; its name as the seal object
    // takes it.
    std::u16string file(const std::string& name, const std::string& bytes) {
        test::writeFile(temp_ / name, bytes);
        return Utf8ToWide((temp_ / name).string());
    }
    // At the default 96 dpi, a 40 x 20 pixel picture becomes 30 x 15 points (40 × 72 / 96). The
    // false argument loads from a file; true loads from a web address.
    bool loadTwoColour(int w, int h, int dpi = 96) {
        return seal_.LoadSealImage(
            file("seal.png", test::pictureFile(test::twoColourImage(w, h), "PNG", dpi)), false);
    }

    test::SealFolders folders_;
    // This reference to folders_.temp is bound during construction, so folders_ must stay declared
    // before it; seal_ likewise comes after viewer_, whose address it takes.
    const test::TempDir& temp_ = folders_.temp;
    test::RecordingViewer viewer_;
    TSignature seal_;
};

// A picture from rows of 0xRRGGBB pixels.
Picture pictureOf(const std::vector<std::vector<uint32_t>>& rows) {
    // The width is taken from the first row, and every pixel is stored fully opaque.
    Picture p(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            p.setPixel(static_cast<int>(x), static_cast<int>(y), 0xFF000000u | rows[y][x]);
    return p;
}

// RGB bytes of 0xRRGGBB pixels.
std::string rgbBytes(const std::vector<uint32_t>& pixels) {
    std::string out;
    for (uint32_t p : pixels) {
        // The char casts keep only the low byte of each shift, giving red, green and blue in that
        // order.
        out += static_cast<char>(p >> 16);
        out += static_cast<char>(p >> 8);
        out += static_cast<char>(p);
    }
    return out;
}

// Points are pixels × 72 / dpi: 40 pixels at 144 dpi give 20, at 72 dpi give 40, and 20 pixels at
// 192 dpi give 7.5. The GIF's 30 x 15 matches a 96 dpi screen.
TEST_F(SealPicture, EachFileFormatLoadsWithItsSizeInPixelsAndPoints) {
    const struct {
        const char* format;
        int dpi;
        float width, height;  // points
    } cases[] = {
        {"PNG", 96, 30, 15},
        {"PNG", 144, 20, 10},
        {"JPG", 72, 40, 20},
        {"BMP", 192, 15, 7.5},
        // GIF keeps no resolution: the screen's is taken.
        {"GIF", 0, 30, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.dpi));
        const std::string bytes = test::pictureFile(test::twoColourImage(40, 20), c.format, c.dpi);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(seal_.LoadSealImage(file(std::string("seal.") + c.format, bytes), false));
        ASSERT_TRUE(seal_.sealPicture());
        EXPECT_EQ(seal_.sealPicture()->width(), 40);
        EXPECT_EQ(seal_.sealPicture()->height(), 20);
        EXPECT_EQ(seal_.record().actWidth, 40);
        EXPECT_EQ(seal_.record().actHeight, 20);
        EXPECT_NEAR(seal_.record().Width, c.width, 0.05);
        EXPECT_NEAR(seal_.record().Height, c.height, 0.05);
        // JPEG shifts colours a little; the halves stay apart.
        const uint32_t left = seal_.sealPicture()->pixel(10, 10),
                       right = seal_.sealPicture()->pixel(30, 10);
        EXPECT_GT((left >> 16) & 0xFF, 200u);
        EXPECT_LT(left & 0xFF, 60u);
        EXPECT_GT(right & 0xFF, 200u);
        EXPECT_LT((right >> 16) & 0xFF, 60u);
    }
}

TEST_F(SealPicture, WhatIsNoUsablePictureIsRefusedAndLeavesAnEmptyPicture) {
    // A good picture is loaded first, so each refusal must visibly empty it rather than merely
    // fail to load a new one.
    ASSERT_TRUE(loadTwoColour(40, 20));
    // The file starts as a valid PNG padded with zero bytes to one byte over kMaxSealPictureBytes,
    // so only its size can get it refused.
    std::string tooLarge(kMaxSealPictureBytes + 1, '\0');
    const std::string png = test::pictureFile(test::twoColourImage(40, 20), "PNG");
    tooLarge.replace(0, png.size(), png);
    fs::create_directories(temp_ / "folder");
    // A named pipe is not a regular file; opening it to read would wait for a writer.
    ASSERT_EQ(mkfifo((temp_ / "fifo").c_str(), 0600), 0);
    const std::u16string names[] = {
        Utf8ToWide((temp_ / "missing.png").string()),
        file("text.png", "this is no picture"),
        file("empty.png", ""),
        file("cut.png", png.substr(0, png.size() / 2)),
        // A small file that claims a picture wider than any seal.
        file("wide.png",
             test::pictureFile(QImage(kMaxSealPictureSide + 1, 1, QImage::Format_RGB32), "PNG")),
        file("large.png", tooLarge),
        Utf8ToWide((temp_ / "folder").string()),
        Utf8ToWide((temp_ / "fifo").string()),
        u"",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(WideToUtf8(name));
        EXPECT_FALSE(seal_.LoadSealImage(name, false));
        ASSERT_TRUE(seal_.sealPicture());
        // After a refusal, sealPicture() still returns an object, but a null one.
        EXPECT_TRUE(seal_.sealPicture()->isNull());
    }
}

TEST_F(SealPicture, FromAWebAddressOnlyHttpWithinTheBound) {
    const std::string png = test::pictureFile(test::twoColourImage(40, 20), "PNG");
    fs::create_directories(temp_ / "served");
    test::writeFile(temp_ / "served" / "seal.png", png);
    std::string large(kMaxSealPictureBytes + 1, '\0');
    large.replace(0, png.size(), png);
    test::writeFile(temp_ / "served" / "large.png", large);
    test::DocServer server({"--files", (temp_ / "served").string()});
    ASSERT_TRUE(server.running());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/pictures/";

    // The server maps /pictures/ to the served folder, and the web flag is true.
    ASSERT_TRUE(seal_.LoadSealImage(Utf8ToWide(base + "seal.png"), true));
    EXPECT_EQ(seal_.record().actWidth, 40);
    EXPECT_EQ(seal_.record().actHeight, 20);
    // PNG is lossless, so the left half reads back as exact red.
    EXPECT_EQ(seal_.sealPicture()->pixel(10, 10) & 0xFFFFFF, kRed);

    // With the web flag, a local path is refused even though the same file loads as a file. Other
    // schemes, file URLs, a failed request, a body over the size bound, and a malformed "HTTP:/"
    // are refused too.
    const std::string refused[] = {
        base + "missing.png",  // 404
        base + "large.png",    // larger than a seal picture may be
        "ftp://127.0.0.1:" + std::to_string(server.port()) + "/pictures/seal.png",
        "file://" + (temp_ / "served" / "seal.png").string(),
        (temp_ / "served" / "seal.png").string(),
        "HTTP:/seal.png",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(seal_.LoadSealImage(Utf8ToWide(url), true));
        EXPECT_TRUE(seal_.sealPicture()->isNull());
    }
}

TEST_F(SealPicture, ZoomKeepsWithinItsBounds) {
    // With no picture loaded, SetSealZoom changes nothing and the zoom reads 1.
    seal_.SetSealZoom(0.5);  // no picture: nothing happens
    EXPECT_EQ(seal_.GetSealZoom(), 1.0);
    ASSERT_TRUE(loadTwoColour(40, 20));
    const struct {
        double factor;
        float width, height, ratio;
    } cases[] = {
        {0.5, 20, 10, 2}, {2, 40, 20, 1}, {1, 40, 20, 1},
        {0, 2, 1, 20},    {-3, 2, 1, 20}, {0.33, 13, 7, 1 / 0.33f},
    };
    // Width becomes actWidth × factor, capped at the picture's own size (factor 2 gives 40, ratio
    // 1). Factors of 0 or below give 2 x 1, ratio 20, which is 0.05 of 40 x 20. 0.33 gives 13.2
    // and 6.6, rounded to 13 and 7. ratio is 1 / factor, and GetSealZoom gives it back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        seal_.SetSealZoom(c.factor);
        EXPECT_EQ(seal_.record().Width, c.width);
        EXPECT_EQ(seal_.record().Height, c.height);
        EXPECT_FLOAT_EQ(seal_.record().ratio, c.ratio);
        EXPECT_NEAR(seal_.GetSealZoom(), 1 / c.ratio, 1e-6);
    }
}

TEST_F(SealPicture, TheCursorIsThePictureAtTheViewsZoomWithoutItsBackground) {
    // Without a picture the cursor is a null picture.
    EXPECT_TRUE(seal_.MakeSealCursor().isNull());
    ASSERT_TRUE(loadTwoColour(40, 20));  // 30 x 15 points
    viewer_.zoomFactor = 0.7;            // the cursor is drawn at zoom + 0.3
    Picture cursor = seal_.MakeSealCursor();
    // The cursor size is points × (zoom + 0.3): 30 × (0.7 + 0.3) = 30 and 15; at 1.7 it is 30 × 2
    // = 60 and 30.
    ASSERT_EQ(cursor.width(), 30);
    ASSERT_EQ(cursor.height(), 15);
    EXPECT_EQ(cursor.pixel(0, 0) >> 24, 0u);  // the white border is transparent
    EXPECT_EQ(cursor.pixel(29, 14) >> 24, 0u);
    EXPECT_EQ(cursor.pixel(7, 7), 0xFF000000u | kRed);
    EXPECT_EQ(cursor.pixel(22, 7), 0xFF000000u | kBlue);

    viewer_.zoomFactor = 1.7;
    cursor = seal_.MakeSealCursor();
    EXPECT_EQ(cursor.width(), 60);
    EXPECT_EQ(cursor.height(), 30);

    // A barcode's background is white whatever its corner holds.
    seal_.sealPicture()->setPixel(0, 0, 0xFF000000u | kBlue);
    // Even with its corner painted blue, a barcode cursor keeps the blue corner opaque, while the
    // far corner, which is white, becomes clear.
    test::editRecord(seal_, [](SealInfo& r) { r.typeSign = kSealKindBarcode; });
    cursor = seal_.MakeSealCursor();
    EXPECT_EQ(cursor.pixel(59, 29) >> 24, 0u);
    EXPECT_EQ(cursor.pixel(0, 0), 0xFF000000u | kBlue);
}

// At 90 the picture's last column comes out first, read top to bottom (C F), a quarter turn
// anticlockwise; 270 turns the other way. The output rows are always read left to right.
TEST(SealImageBytes, EachRotationReadsThePixelsInItsOrder) {
    // A B C
    // D E F
    const uint32_t A = 0x010203, B = 0x040506, C = 0x070809, D = 0x0A0B0C, E = 0x0D0E0F,
                   F = 0x101112;
    const Picture picture = pictureOf({{A, B, C}, {D, E, F}});
    const struct {
        int angle;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {0, {A, B, C, D, E, F}},
        {90, {C, F, B, E, A, D}},
        {180, {F, E, D, C, B, A}},
        {270, {D, A, E, B, F, C}},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(BitmapToRGB(picture, c.angle, &out)) << c.angle;
        EXPECT_EQ(out, rgbBytes(c.pixels)) << c.angle;
    }
    std::string out;
    // A one-row picture turned by 90 becomes one column, with the right pixel first.
    ASSERT_TRUE(BitmapToRGB(pictureOf({{A, B}}), 90, &out));
    EXPECT_EQ(out, rgbBytes({B, A}));
    // Only 0, 90, 180 and 270 are taken here, so 360 is refused and the output is left empty;
    // DrawSealDate below reduces its angle modulo 360 instead.
    for (int angle : {45, -90, 360}) {
        EXPECT_FALSE(BitmapToRGB(picture, angle, &out)) << angle;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(BitmapToRGB(Picture(), 0, &out));
    // Transparent parts come out as the paper under them.
    Picture clear(1, 1);
    // The fresh 1 x 1 picture counts as transparent here and comes out as white paper.
    ASSERT_TRUE(BitmapToRGB(clear, 0, &out));
    EXPECT_EQ(out, rgbBytes({kWhite}));
}

TEST(SealImageBytes, GrayingDarkensEveryPixelWithAChannelBelow200) {
    const struct {
        // Any channel below 200 turns the whole pixel gray, 0x64 (100) in each channel; 0xC8 (200)
        // in every channel is kept, while a single 0xC7 (199) is enough to gray it.
        uint32_t in, out;
    } cases[] = {
        {0xFF0000, 0x646464}, {0xC8C8C8, 0xC8C8C8}, {0xC7FFFF, 0x646464}, {0xFFFFC7, 0x646464},
        {0xFFFFFF, 0xFFFFFF}, {0x000000, 0x646464}, {0xDDEEFF, 0xDDEEFF},
    };
    std::vector<uint32_t> in, expected;
    for (const auto& c : cases) {
        in.push_back(c.in);
        expected.push_back(c.out);
    }
    // The last two bytes are not a whole RGB triple, so GraySealRgb leaves them as they are.
    std::string bytes = rgbBytes(in) + "\x01\x02";  // a pixel cut short stays
    GraySealRgb(&bytes);
    EXPECT_EQ(bytes, rgbBytes(expected) + "\x01\x02");

    Picture picture = pictureOf({in});
    // Half alpha (0x80) is kept while the colour is grayed.
    picture.setPixel(0, 0, 0x80FF0000u);
    GraySealPicture(&picture);
    EXPECT_EQ(picture.pixel(0, 0), 0x80646464u);
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_EQ(picture.pixel(static_cast<int>(i), 0) & 0xFFFFFF, expected[i]) << i;
}

TEST_F(SealPicture, TheDateStampGoesWhereItsAlignmentSays) {
    ASSERT_TRUE(ensureGuiApplication());
    Picture white(200, 120);
    white.fill(0xFFFFFFFFu);
    std::string plain;
    ASSERT_TRUE(BitmapToRGB(white, 0, &plain));
    test::editOptions(seal_, [](TSignature::Options& o) {
        o.ThirdTime = u"2024-03-05";
        o.DateFontSize = 12;
        o.DateFontColor = 0x0000FF;  // red, as the settings keep colours
    });
    test::editRecord(seal_, [](SealInfo& r) { r.ratio = 1; });
    const struct {
        int align;
        int xPart, yPart;  // thirds of the picture: 0 left/top, 1 middle, 2 right/bottom
    } cases[] = {{22, 2, 2}, {0, 1, 0}, {11, 0, 1}, {12, 0, 2}, {20, 2, 0}, {5, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        test::editOptions(seal_, [&c](TSignature::Options& o) { o.DateAlign = c.align; });
        std::string out;
        ASSERT_TRUE(DrawSealDate(seal_, white, 0, &out));
        // Where the date went.
        const test::PixelBox box = test::differingPixels(plain, out, 200);
        ASSERT_FALSE(box.empty());
        const int cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
        // Multiplying by 3 before dividing maps columns 0..199 to thirds 0..2; a centre at column
        // 150 gives 2.
        EXPECT_EQ(cx * 3 / 200, c.xPart) << box.x0 << ".." << box.x1;
        EXPECT_EQ(cy * 3 / 120, c.yPart) << box.y0 << ".." << box.y1;
    }
    // The text is red.
    test::editOptions(seal_, [](TSignature::Options& o) { o.DateAlign = 11; });
    std::string out;
    ASSERT_TRUE(DrawSealDate(seal_, white, 0, &out));
    bool red = false;
    // The scan steps over RGB triples looking for a pure red pixel (255, 0, 0).
    for (size_t i = 0; i + 2 < out.size(); i += 3)
        red = red ||
              (static_cast<unsigned char>(out[i]) == 255 && out[i + 1] == 0 && out[i + 2] == 0);
    EXPECT_TRUE(red);

    // A size from the settings far beyond the picture draws within it.
    test::editOptions(seal_, [](TSignature::Options& o) { o.DateFontSize = 2000000000; });
    ASSERT_TRUE(DrawSealDate(seal_, white, 0, &out));
    // Even with an enormous font size, the output keeps the picture's byte count.
    EXPECT_EQ(out.size(), plain.size());
    test::editOptions(seal_, [](TSignature::Options& o) { o.DateFontSize = 12; });

    // No date when it is off or on a barcode or raycode seal; the rotation is
    // taken modulo 360.
    for (auto setup :
         {+[](TSignature& s) { test::editOptions(s, [](auto& o) { o.DateCheck = 0; }); },
          +[](TSignature& s) {
              test::editRecord(s, [](auto& r) { r.typeSign = kSealKindBarcode; });
          },
          +[](TSignature& s) {
              test::editRecord(s, [](auto& r) { r.typeSign = kSealKindRaycode; });
          }}) {
        // Each case gets a fresh seal with only a date text set, so the one setup switch is what
        // suppresses the date.
        TSignature seal(&viewer_, nullptr, nullptr);
        test::editOptions(seal, [](TSignature::Options& o) { o.ThirdTime = u"2024-03-05"; });
        setup(seal);
        ASSERT_TRUE(DrawSealDate(seal, white, 0, &out));
        EXPECT_EQ(out, plain);
    }
    const Picture two = pictureOf({{kRed, kBlue}});
    TSignature off(&viewer_, nullptr, nullptr);
    test::editOptions(off, [](TSignature::Options& o) { o.DateCheck = 0; });
    // 450 acts as 90, so the red-blue row becomes a column with blue first, as BitmapToRGB gives
    // at 90; 45 is still refused.
    ASSERT_TRUE(DrawSealDate(off, two, 450, &out));
    EXPECT_EQ(out, rgbBytes({kBlue, kRed}));
    EXPECT_FALSE(DrawSealDate(off, two, 45, &out));
}

}  // namespace
}  // namespace quillon
