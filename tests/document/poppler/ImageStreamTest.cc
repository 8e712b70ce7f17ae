// The pixels of image XObjects read row by row: the dictionary keys by their
// full and short names, colour spaces named in the resources, decode arrays,
// the images that give none, and a JPEG image against pdfimages.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/ImageStream.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// "<<dict /Length n>>stream\n...\nendstream".
std::string imageObject(const std::string& dict, const std::string& data) {
    // The Length entry is taken from the data's size rather than from a C string, so data holding
    // zero bytes keeps its full count; a one-byte "\xf0" gives "/Length 1".
    return "<<" + dict + " /Length " + std::to_string(data.size()) + ">>stream\n" + data +
           "\nendstream";
}

// Every row as RGB bytes; the rows stop where the image stream stops.
std::vector<std::string> rgbRows(ImageStream* image) {
    std::vector<std::string> rows;
    // One buffer of three bytes a pixel is reused for every row, so a width of 2 gives 6 bytes;
    // push_back stores a copy, so later reads do not change rows already kept.
    std::string row(static_cast<size_t>(image->getWidth()) * 3, '\0');
    while (image->getRGBLine(reinterpret_cast<unsigned char*>(row.data()))) rows.push_back(row);
    return rows;
}

// The explicit length of 3 is needed because these colours contain zero bytes, which would
// otherwise end the string early.
const std::string kRed("\xff\x00\x00", 3);
const std::string kGreen("\x00\xff\x00", 3);
const std::string kBlue("\x00\x00\xff", 3);
const std::string kWhite("\xff\xff\xff", 3);
const std::string kBlack(3, '\0');

TEST(ImageStreamTest, ImagesReadRowByRowInRgb) {
    // Twelve bytes: a 2 by 2 image at 8 bits for each of R, G and B, read left to right and top to
    // bottom.
    const std::string rgb = kRed + kGreen + kBlue + kWhite;
    struct Case {
        const char* name;
        std::string image;
        std::vector<std::string> rows;  // empty: no image stream
    };
    // In the one-bit gray cases a set bit reads as white: "\xf0" is 11110000, so four white pixels
    // then four black. With /Decode [1 0] the bits 1,0,1 of "\xa0" invert to black, white, black,
    // and the padding bits after the third pixel are ignored.
    const std::vector<Case> cases = {
        {"RGB, 8 bits",
         imageObject("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", rgb),
         {kRed + kGreen, kBlue + kWhite}},
        {"short keys",
         imageObject("/W 2 /H 2 /BPC 8 /CS /RGB", rgb),
         {kRed + kGreen, kBlue + kWhite}},
        {"deflated",
         imageObject("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                     "/Filter /FlateDecode",
                     test::zlibDeflated(rgb)),
         {kRed + kGreen, kBlue + kWhite}},
        {"gray, one bit by default",
         imageObject("/Width 8 /Height 1 /ColorSpace /DeviceGray", "\xf0"),
         {kWhite + kWhite + kWhite + kWhite + kBlack + kBlack + kBlack + kBlack}},
        {"gray, one bit, decode inverted",
         imageObject("/Width 3 /Height 1 /ColorSpace /DeviceGray /Decode [1 0]", "\xa0"),
         {kBlack + kWhite + kBlack}},
        {"short decode key",
         imageObject("/W 3 /H 1 /CS /G /D [1 0]", "\xa0"),
         {kBlack + kWhite + kBlack}},
        {"named in the resources",
         imageObject("/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /Palette",
                     std::string("\x02\x01\x00", 3)),
         {kBlue + kGreen + kRed}},
        {"more rows than data",
         imageObject("/Width 2 /Height 5 /BitsPerComponent 8 /ColorSpace "
                     "/DeviceRGB",
                     rgb),
         // Rows past the end of the data read with every bit set, as the
         // library draws them.
         {kRed + kGreen, kBlue + kWhite, kWhite + kWhite, kWhite + kWhite, kWhite + kWhite}},
        {"no width", imageObject("/Height 1 /ColorSpace /DeviceRGB", rgb), {}},
        {"height not an integer",
         imageObject("/Width 1 /Height 1.5 /ColorSpace /DeviceRGB", rgb),
         {}},
        {"no colour space (an image mask)",
         imageObject("/Width 1 /Height 1 /ImageMask true", rgb),
         {}},
        {"a colour space array of gray",
         imageObject("/Width 1 /Height 1 /ColorSpace [/DeviceGray]", rgb),
         {}},
        {"an unknown colour space",
         imageObject("/Width 1 /Height 1 /ColorSpace /Nowhere", rgb),
         {}},
        {"no bits",
         imageObject("/Width 1 /Height 1 /BitsPerComponent 0 /ColorSpace /DeviceRGB", rgb),
         {}},
        {"a row beyond what can be counted",
         imageObject("/Width 2000000000 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceRGB",
                     rgb),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 2 is the image under test and object 3 the resources. The Palette lookup string
        // ff0000 00ff00 0000ff makes index 0 red, 1 green and 2 blue, so the bytes 2,1,0 read as
        // blue, green, red.
        test::XRefDoc doc(test::makePdf(
            {"<</Type /Catalog>>", c.image,
             "<</ColorSpace <</Palette [/Indexed /DeviceRGB 2 <ff000000ff000000ff>]>>>>"}));
        Object* obj = doc.obj(2);
        ASSERT_TRUE(obj->isStream());
        // The resources dictionary is what lets a colour space given only by name, such as
        // /Palette, be resolved.
        GfxResources resources(doc.xref.get(), doc.obj(3), nullptr);
        std::unique_ptr<ImageStream> image(makeImageStream(obj->getStream(), &resources));
        // An empty row list stands for an image that makeImageStream must refuse by returning
        // null.
        if (c.rows.empty()) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(rgbRows(image.get()), c.rows);
        // Read again from the start.
        image->reset();
        EXPECT_EQ(image->getRow(), 0);
        EXPECT_EQ(rgbRows(image.get()), c.rows);
    }
}

TEST(ImageStreamTest, NamedSpacesNeedTheResourcesAndComponentsAreKept) {
    test::XRefDoc doc(
        test::makePdf({"<</Type /Catalog>>",
                       imageObject("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /Palette",
                                   std::string("\x01\x00", 2)),
                       "<</ColorSpace <</Palette [/Indexed /DeviceRGB 1 <ff000000ff00>]>>>>"}));
    Stream* str = doc.obj(2)->getStream();
    // Without resources the name means nothing.
    EXPECT_EQ(makeImageStream(str, nullptr), nullptr);
    EXPECT_EQ(makeImageStream(nullptr, nullptr), nullptr);

    GfxResources resources(doc.xref.get(), doc.obj(3), nullptr);
    std::unique_ptr<ImageStream> image(makeImageStream(str, &resources));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 1);
    // An indexed space has one component per pixel, which is the palette index, at 8 bits, even
    // though getRGBLine writes three bytes for each pixel.
    EXPECT_EQ(image->getNumComps(), 1);
    EXPECT_EQ(image->getBits(), 8);
    ASSERT_NE(image->getColorMap(), nullptr);
    ASSERT_NE(image->getLibraryStream(), nullptr);
    // Reading the image does not move whoever else reads the stream.
    str->reset();
    // The stream's own reader takes the first data byte, 1, before the image is read.
    EXPECT_EQ(str->getChar(), 1);
    // getLine gives the raw component values, which here are the palette indices 1 and 0 rather
    // than colours.
    const unsigned char* line = image->getLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line[0], 1);
    EXPECT_EQ(line[1], 0);
    // The height is 1, so after one row there is no further line.
    EXPECT_EQ(image->getLine(), nullptr);
    // The outside reader goes on to the second byte, 0, as though the image had never read the
    // stream.
    EXPECT_EQ(str->getChar(), 0);
}

TEST(ImageStreamTest, JpegPixelsAgreeWithPdfimages) {
    const fs::path file = test::fixtures() / "dct.pdf";
    if (!fs::exists(file)) GTEST_SKIP() << "img2pdf or pdftoppm missing";
    const test::PpmImage oracle = test::pdfimagesFirst(file);
    ASSERT_FALSE(oracle.pixels.empty()) << oracle.run.err;
    std::vector<int> numbers;
    // Every object number found by scanning the file is written into numbers, and the loop then
    // fetches each one.
    auto xref = test::openXRefScanned(file, &numbers);
    int found = 0;
    for (int num : numbers) {
        Object* obj = xref->fetch(num);
        // Only image XObjects are compared, so fonts, pages and other streams are skipped.
        if (!obj->isStream() || !obj->streamGetDict()->dictGet("Subtype")->isNameNamed("Image"))
            continue;
        ++found;
        std::unique_ptr<ImageStream> image(makeImageStream(obj->getStream(), nullptr));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), oracle.width);
        EXPECT_EQ(image->getHeight(), oracle.height);
        std::string pixels;
        for (const std::string& row : rgbRows(image.get())) pixels += row;
        EXPECT_EQ(pixels.size(), oracle.pixels.size());
        // Because the comparison runs inside EXPECT_TRUE, a failure prints only the short message
        // and not both pixel buffers.
        EXPECT_TRUE(pixels == oracle.pixels) << "the pixels differ";
    }
    // The fixture must hold exactly one image, so that it is the one pdfimages extracted first.
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace quillon
