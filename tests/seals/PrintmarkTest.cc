// Seal-bitmap watermarking: the per-pixel step, marks by a mask picture in
// both forms (and the mask's inversion), and the text mark, which changes
// only pixels under its text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/Picture.h"
#include "seals/place/Printmarkunit.h"

namespace quillon {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

Picture filled(int w, int h, uint32_t rgb) {
    Picture p(w, h);
    p.fill(0xFF000000u | rgb);
    return p;
}

uint32_t at(const Picture& p, int x, int y) {
    return p.pixel(x, y) & 0xFFFFFF;
}

TEST(Printmark, ThePixelStep) {
    const struct {
        uint32_t pixel, mask;
        int brightness, kind, mode;
        uint32_t out;
    } cases[] = {
        {kWhite, kBlack, 30, 0, 0, 0xFFFFE1},    // blue lowered
        {kWhite, kBlack, 30, 1, 0, 0xE1FFFF},    // cyan: red lowered
        {kWhite, kBlack, 30, 2, 0, 0xFFE1FF},    // magenta: green lowered
        {kWhite, kBlack, 30, 7, 0, 0xFFFFE1},    // any other kind: yellow
        {0xF1FAF5, kBlack, 30, 0, 0, 0xFFFFE1},  // near white counts as white
        {0xF1FAF5, kWhite, 30, 0, 0, kWhite},    // and becomes white even unmarked
        {kWhite, kWhite, 30, 0, 1, kWhite},      // not under the mark
        {kWhite, 0x010101, 30, 0, 1, kWhite},    // only black marks
        {0x808080, kBlack, 30, 0, 0, 0x808080},  // mode 0 marks only white
        {0x808080, kBlack, 30, 0, 1, 0x808062},  // mode 1 marks every pixel
        {0xFFFF14, kBlack, 30, 0, 1, 0xFFFFF6},  // blue 20 - 30 wraps to 246
        {0x102030, kBlack, 0, 0, 1, 0x102030},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkPixel(c.pixel, c.mask, c.brightness, c.kind, c.mode), c.out)
            << std::hex << c.pixel << " under " << c.mask << " kind " << c.kind << " mode "
            << c.mode;
    }
}

TEST(Printmark, AMaskMarksOnlyUnderItsSmallerPart) {
    // A mostly white mask with a black square, and the same inverted: both
    // mark the square, never the rest.
    Picture mask = filled(10, 10, kWhite);
    Picture inverted = filled(10, 10, kBlack);
    for (int y = 2; y < 5; ++y) {
        for (int x = 3; x < 6; ++x) {
            mask.setPixel(x, y, 0xFF000000u);
            inverted.setPixel(x, y, 0xFFFFFFFFu);
        }
    }
    for (const Picture* m : {&mask, &inverted}) {
        Picture bitmap = filled(10, 10, kWhite);
        bitmap.setPixel(4, 3, 0xFF808080u);  // not white: mode 0 leaves it
        ASSERT_TRUE(WaterMarkBitmapByBitmap(&bitmap, *m, 30, 0));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool under = x >= 3 && x < 6 && y >= 2 && y < 5;
                const uint32_t expected = x == 4 && y == 3 ? 0x808080 : under ? 0xFFFFE1 : kWhite;
                EXPECT_EQ(at(bitmap, x, y), expected) << x << "," << y;
            }
        }
    }
    // A mask of another size is stretched over the bitmap.
    Picture small = filled(2, 2, kWhite);
    small.setPixel(0, 0, 0xFF000000u);
    Picture bitmap = filled(8, 8, kWhite);
    ASSERT_TRUE(WaterMarkBitmapByBitmap(&bitmap, small, 30, 1));
    EXPECT_EQ(at(bitmap, 1, 1), 0xFFFFE1u);
    EXPECT_EQ(at(bitmap, 6, 6), kWhite);
    // A bitmap with no white under the mark is left as it was in mode 0.
    Picture gray = filled(10, 10, 0x808080);
    ASSERT_TRUE(WaterMarkBitmapByBitmap(&gray, mask, 30, 0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(at(gray, x, y), 0x808080u);
}

TEST(Printmark, TheColourFormShiftsHueSaturationAndValue) {
    // Two black pixels of five: the mark.
    Picture mask = filled(5, 1, kWhite);
    mask.setPixel(0, 0, 0xFF000000u);
    mask.setPixel(1, 0, 0xFF000000u);
    Picture bitmap = filled(5, 1, kWhite);
    bitmap.setPixel(0, 0, 0xFFFF0000u);  // red: hue 0
    bitmap.setPixel(2, 0, 0xFFFF0000u);  // not under the mark
    // Hue + 120, saturation - 0, value - 30.
    ASSERT_TRUE(WaterMarkBitmapByBitmap(&bitmap, mask, 0x78001Eu));
    EXPECT_EQ(at(bitmap, 0, 0), 0x00E100u);
    EXPECT_EQ(at(bitmap, 1, 0), 0xE1E1E1u);  // white has no saturation
    EXPECT_EQ(at(bitmap, 2, 0), 0xFF0000u);
    EXPECT_EQ(at(bitmap, 3, 0), kWhite);
    // Saturation and value stop at 0; hue goes round.
    bitmap.setPixel(0, 0, 0xFFFF0000u);
    ASSERT_TRUE(WaterMarkBitmapByBitmap(&bitmap, mask, 0xFFFFFFu));
    EXPECT_EQ(at(bitmap, 0, 0), kBlack);
}

TEST(Printmark, TheTextMarkChangesOnlyWhitePixelsUnderItsText) {
    ASSERT_TRUE(ensureGuiApplication());
    Picture untouched = filled(50, 40, kWhite);
    EXPECT_FALSE(WaterMarkBitmapByText(&untouched, u"", 30, 0));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(at(untouched, x, y), kWhite);

    // The right part of the seal is red: mode 0 leaves it.
    // (A seal smaller than the smallest font may be all text or all gaps.)
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{300, 200}, {1500, 60}, {40, 30}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Picture seal = filled(w, h, kWhite);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x) seal.setPixel(x, y, 0xFFC01010u);
        ASSERT_TRUE(WaterMarkBitmapByText(&seal, u" 塔威科技 ", 30, 0));
        long marked = 0, white = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t p = at(seal, x, y);
                if (x >= w / 2) {
                    ASSERT_EQ(p, 0xC01010u) << x << "," << y;
                } else if (p == 0xFFFFE1) {
                    ++marked;
                } else {
                    ASSERT_EQ(p, kWhite) << x << "," << y;
                    ++white;
                }
            }
        }
        // The text is drawn, and it covers the smaller part.
        if (w >= 300) {
            EXPECT_GT(marked, 0);
            EXPECT_LT(marked, white);
        }
    }
    // Text the font has no width for marks nothing, and ends.
    Picture seal = filled(60, 40, kWhite);
    ASSERT_TRUE(WaterMarkBitmapByText(&seal, u"\u200B", 30, 1));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(at(seal, x, y), kWhite);
    EXPECT_NE(std::string(WaterMarkCopyRight()), "");
}

}  // namespace
}  // namespace quillon
