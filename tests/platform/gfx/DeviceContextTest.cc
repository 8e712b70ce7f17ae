// The drawing seam's device contexts: a picture in memory and a printer that
// prints into a PDF file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/PdfPrinterContext.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/PictureContext.h"

namespace quillon {
namespace {

// A 2 x 2 bitmap of blue, green, red rows padded to 8 bytes: red, green /
// blue, white.
const unsigned char kBitmap[] = {0,   0, 255, 0,   255, 0,   0, 0,  //
                                 255, 0, 0,   255, 255, 255, 0, 0};

TEST(PictureContext, DrawsFillsLinesBitmapsAndInversions) {
    PictureContext dc(20, 10);
    EXPECT_EQ(dc.width(), 20);
    EXPECT_EQ(dc.pixel(5, 5), 0xFFFFFFu);
    dc.fillRect(1, 1, 3, 2, 0x123456);
    EXPECT_EQ(dc.pixel(1, 1), 0x123456u);
    EXPECT_EQ(dc.pixel(3, 2), 0x123456u);
    EXPECT_EQ(dc.pixel(4, 2), 0xFFFFFFu);
    dc.frameRect(10, 0, 5, 4, 0x888888);
    EXPECT_EQ(dc.pixel(10, 0), 0x888888u);
    EXPECT_EQ(dc.pixel(14, 3), 0x888888u);
    EXPECT_EQ(dc.pixel(12, 2), 0xFFFFFFu);
    // 1:1, then stretched to twice the size.
    dc.drawBgrBitmap(kBitmap, 2, 2, 8, 0, 0, 2, 2, 0, 6, 2, 2);
    EXPECT_EQ(dc.pixel(0, 6), 0xFF0000u);
    EXPECT_EQ(dc.pixel(1, 6), 0x00FF00u);
    EXPECT_EQ(dc.pixel(0, 7), 0x0000FFu);
    dc.drawBgrBitmap(kBitmap, 2, 2, 8, 0, 0, 2, 2, 4, 6, 4, 4);
    EXPECT_EQ(dc.pixel(5, 7), 0xFF0000u);
    EXPECT_EQ(dc.pixel(7, 9), 0xFFFFFFu);
    EXPECT_EQ(dc.pixel(6, 8), 0xFFFFFFu);
    // A part of the bitmap, 1:1: the pixel the part starts at.
    dc.drawBgrBitmap(kBitmap, 2, 2, 8, 1, 0, 1, 1, 16, 0, 1, 1);
    EXPECT_EQ(dc.pixel(16, 0), 0x00FF00u);
    dc.drawBgrBitmap(kBitmap, 2, 2, 8, 0, 1, 1, 1, 16, 1, 1, 1);
    EXPECT_EQ(dc.pixel(16, 1), 0x0000FFu);
    // A part beyond the bitmap is clipped to it; bad sizes draw nothing.
    dc.drawBgrBitmap(kBitmap, 2, 2, 8, 1, 1, 5, 5, 18, 0, 1, 1);
    EXPECT_EQ(dc.pixel(18, 0), 0xFFFFFFu);
    dc.drawBgrBitmap(kBitmap, 2, 2, 5, 0, 0, 2, 2, 18, 5, 2, 2);
    EXPECT_EQ(dc.pixel(18, 5), 0xFFFFFFu);
    // Inverted twice is as before, also across the edge.
    dc.invertRect(0, 0, 30, 30);
    EXPECT_EQ(dc.pixel(1, 1), 0xEDCBA9u);
    dc.invertRect(0, 0, 30, 30);
    EXPECT_EQ(dc.pixel(1, 1), 0x123456u);

    Picture area;
    ASSERT_TRUE(dc.copyArea(0, 6, 2, 2, &area));
    EXPECT_EQ(area.width(), 2);
    EXPECT_EQ(area.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_FALSE(dc.copyArea(50, 50, 2, 2, &area));
    std::string png;
    ASSERT_TRUE(dc.encodePng(&png));
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(PdfPrinterContext, PrintsEveryJobIntoOneFile) {
    PdfPrinterContext printer(72);
    // A4 at 72 dpi.
    EXPECT_EQ(printer.width(), 595);
    EXPECT_EQ(printer.height(), 842);
    EXPECT_FALSE(printer.startPage());  // no job yet
    for (int job = 0; job < 2; ++job) {
        ASSERT_TRUE(printer.startDoc("job"));
        EXPECT_FALSE(printer.startDoc("nested"));
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(printer.startPage());
            printer.drawBgrBitmap(kBitmap, 2, 2, 8, 0, 0, 2, 2, 10, 10, 100, 100);
            ASSERT_TRUE(printer.endPage());
        }
        EXPECT_TRUE(printer.endDoc());
    }
    EXPECT_EQ(printer.pageCount(), 4);
    const std::string pdf = printer.finish();
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_FALSE(printer.startDoc("after"));

    PdfPrinterContext unused(300);
    EXPECT_EQ(unused.finish(), "");
}

}  // namespace
}  // namespace quillon
