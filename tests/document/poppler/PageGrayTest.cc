// Turning pages gray with the engine started (colours and pixels go through
// the PDF library's colour spaces): every page drawn after the edit has
// R = G = B in every pixel (pdftoppm), the update is sound (qpdf), keeps the
// original bytes in front and writes only the objects the edit touched
// (qpdf --show-xref). Hostile pages (a form drawing itself, a huge image,
// undecodable content) end without a hang and keep what cannot be grayed.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::firstColouredPixel;
using test::streamObject;

namespace fs = std::filesystem;

// Objects 1 to 4 of a one-page document (catalog, pages, page, content),
// then `more` from 5 on.
std::string grayFixture(const std::string& content, const std::string& resources,
                        const std::vector<std::string>& more = {},
                        const std::string& pageExtra = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources " +
            resources + pageExtra + " >>",
        streamObject("", content),
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return test::makePdf(objects);
}

// Writes each byte as two lowercase hex digits, high nibble first (a byte of 0xA0 gives "a0"), and
// ends with the ">" that closes ASCIIHexDecode data.
std::string hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out + ">";
}

// A 4 x 2 RGB picture: red, green, blue, yellow over four other colours.
std::string rgbPixels() {
    // Eight pixels of three bytes each, 24 in all, row by row: the first row of four, then the
    // second.
    const unsigned char px[] = {255, 0,   0,   0,   255, 0,   0,  0,  255, 255, 255, 0,
                                0,   255, 255, 255, 0,   255, 90, 30, 10,  10,  60,  200};
    // The length is given explicitly because the pixel bytes contain zeros, which would cut a
    // C-string construction short.
    return std::string(reinterpret_cast<const char*>(px), sizeof px);
}

// The pixels with a PNG "None" predictor byte in front of each row.
std::string predicted(const std::string& pixels, int rowBytes) {
    // For a 4-pixel RGB row, rowBytes is 12, so the 24 pixel bytes become two rows of 13 bytes,
    // each led by a zero tag. A byte count that is not a multiple of rowBytes leaves a shorter
    // last row.
    std::string out;
    for (size_t i = 0; i < pixels.size(); i += static_cast<size_t>(rowBytes))
        out += '\0' + pixels.substr(i, static_cast<size_t>(rowBytes));
    return out;
}

// Requiring a positive width keeps a failed or empty render from passing as gray.
bool isGray(const test::PpmImage& img) {
    return img.width > 0 && firstColouredPixel(img).empty();
}

// The trailing space lets callers append further entries directly; ColorSpace, BitsPerComponent
// and filters are left to each case.
const std::string kRgbImage = "/Type /XObject /Subtype /Image /Width 4 /Height 2 ";

TEST(PageGrayTest, EveryKindOfColourComesOutGray) {
    struct Case {
        const char* name;
        std::string pdf;
        // Original objects the update rewrites besides the new ones, and
        // how many new ones it adds (the information dictionary with the
        // modification date among them).
        std::vector<int> touched;
        int added;
    };
    // Fills an 80 x 80 square with whatever fill colour the case set before, then strokes a red
    // line, so each fixture draws both a fill and a stroke in colour.
    const std::string square = " 10 10 80 80 re f 1 0 0 RG 4 w 100 10 m 190 90 l S";
    const Case cases[] = {
        {"device colours",
         grayFixture("0 0 1 rg 120 20 60 60 re f 0 1 1 0 k" + square, "<< >>"),
         {3},
         2},
        {"named and indexed spaces, colour state saved by q",
         grayFixture("/C0 cs 0.2 0.9 0.1 sc q /C1 cs 1 sc 0 0 50 50 re f Q 60 0 50 50 re f "
                     "/C1 CS 0 SCN 2 w 0 0 m 200 100 l S 0.5 sc 120 0 50 50 re f",
                     "<< /ColorSpace << /C0 /DeviceRGB /C1 [/Indexed /DeviceRGB 1 <FF000000FF00>] "
                     ">> >>"),
         {3},
         2},
        {"image with stacked filters and a predictor",
         grayFixture(
             "q 200 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
             {streamObject(kRgbImage + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                                       "[/ASCIIHexDecode /FlateDecode] /DecodeParms [null << "
                                       "/Predictor 15 /Colors 3 /Columns 4 >>]",
                           hex(test::zlibDeflated(predicted(rgbPixels(), 12))))}),
         {3},
         2},
        {"indexed image with a soft mask",
         grayFixture("q 200 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                     {streamObject(kRgbImage + "/ColorSpace [/Indexed /DeviceRGB 1 <FF00000000FF>] "
                                               "/BitsPerComponent 1 /SMask 6 0 R",
                                   std::string("\xA0\x50", 2)),
                      streamObject("/Type /XObject /Subtype /Image /Width 4 /Height 2 "
                                   "/ColorSpace /DeviceGray /BitsPerComponent 8 /Matte [0 0 0]",
                                   std::string(8, '\xFF'))}),
         {3, 6},
         2},
        {"inline images, plain and encoded",
         grayFixture("q 100 0 0 100 0 0 cm BI /W 4 /H 2 /CS /RGB /BPC 8 ID " + rgbPixels() +
                         " EI Q q 100 0 0 100 100 0 cm BI /W 4 /H 2 /CS /RGB /BPC 8 /F /AHx ID " +
                         hex(rgbPixels()) + " EI Q",
                     "<< >>"),
         {3},
         2},
        {"a form that draws itself and a form shared by two names",
         grayFixture("/Fm0 Do /Fm1 Do 0 1 0 rg 150 50 40 40 re f",
                     "<< /XObject << /Fm0 5 0 R /Fm1 5 0 R >> >>",
                     {streamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources "
                                   "<< /XObject << /Self 5 0 R >> >>",
                                   "1 0 0 rg 0 0 100 60 re f /Self Do")}),
         {3},
         3},
        {"annotation appearance, the seal's kept in colour",
         grayFixture(
             "0 0 1 rg 0 0 20 20 re f", "<< >>",
             {"<< /Type /Annot /Subtype /Square /Rect [20 20 80 80] /AP << /N 7 0 R >> "
              ">>",
              "<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [300 0 360 60] /AP << /N 7 0 R "
              ">> >>",
              streamObject("/Type /XObject /Subtype /Form /BBox [0 0 60 60]",
                           "1 0 0 rg 0 0 60 60 re f")},
             " /Annots [5 0 R 6 0 R]"),
         {3, 5},
         3},
    };
    // Each case is opened, drawn, grayed, saved and drawn again, then its update is compared
    // object by object with the expected lists.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto d = test::openEdited(k.pdf);
        const test::PpmImage before = test::pdftoppmPage(d->file, 1, 72);
        // Without colour in the original drawing, the gray check after the edit would prove
        // nothing.
        ASSERT_FALSE(isGray(before)) << "the fixture shows colour";
        // The count returned is the number of pages in the range that were changed; one page is
        // expected here.
        EXPECT_EQ(d->doc->convertToGray(1, 1), 1);
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
        const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(shown.width, 200);
        EXPECT_EQ(firstColouredPixel(shown), "");
        // The update holds the touched objects and the new ones, nothing else.
        const int originals = static_cast<int>(test::findObjectHeaders(d->original).size());
        std::vector<int> old, added;
        // Only objects whose entries lie past the original length are listed, so an unchanged
        // original object never appears in either list.
        for (int n : test::qpdfObjectsFrom(out, d->original.size()))
            (n <= originals ? old : added).push_back(n);
        EXPECT_EQ(old, k.touched);
        EXPECT_EQ(static_cast<int>(added.size()), k.added);
    }
}

// The image dictionary uses the short names CS, RGB and BPC and a Decode array. After the edit,
// the stream must say exactly what its new bytes are: one plain Flate filter, DeviceGray, 8 bits,
// no predictor and no Decode.
TEST(PageGrayTest, ReEncodedImageDescribesTheBytesItHolds) {
    auto d = test::openEdited(grayFixture(
        "q 200 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
        {streamObject(kRgbImage +
                          "/CS /RGB /BPC 8 /Decode [1 0 1 0 1 0] /Filter [/ASCIIHexDecode "
                          "/FlateDecode] /DecodeParms [null << /Predictor 15 /Colors 3 /Columns 4 "
                          ">>] /Interpolate true",
                      hex(test::zlibDeflated(predicted(rgbPixels(), 12))))}));
    // This calls the page-level conversion, which returns whether the page changed, so the edited
    // objects can be inspected in memory before saving.
    Page* p = d->doc->getPage(1);
    ASSERT_TRUE(p->convertToGray());
    Object* image = p->getResourceDict()->dictGet("XObject")->dictGet("Im0");
    ASSERT_TRUE(image->isStream());
    Object* dict = image->streamGetDict();
    EXPECT_TRUE(dict->dictGet("Filter")->isNameNamed("FlateDecode"));
    EXPECT_TRUE(dict->dictGet("DecodeParms")->isNull());
    EXPECT_TRUE(dict->dictGet("Decode")->isNull()) << "the decode was applied to the pixels";
    // The short key has to go, because a stale CS entry would sit beside the new ColorSpace entry.
    EXPECT_TRUE(dict->dictGet("CS")->isNull());
    EXPECT_TRUE(dict->dictGet("ColorSpace")->isNameNamed("DeviceGray"));
    EXPECT_EQ(dict->dictGet("BitsPerComponent")->getInt(), 8);
    EXPECT_TRUE(dict->dictGet("Interpolate")->getBool()) << "other entries stay";
    const std::string pixels = test::readStreamChars(image->getStream());
    // 4 x 2 pixels at one gray byte each gives 8 bytes.
    ASSERT_EQ(pixels.size(), 8u);
    // Inverted by the decode array: red becomes cyan, whose gray is 0.7.
    EXPECT_NEAR(static_cast<unsigned char>(pixels[0]), 0.7 * 255, 2);
    const fs::path out = d->save("out.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(out));
    EXPECT_TRUE(isGray(test::pdftoppmPage(out, 1, 72)));
    // Objects 1 to 5 are the original ones, so object 6 is the first new object. Its raw byte
    // count must match the Length the edit wrote.
    const test::CommandResult shown = test::qpdfShowObject(out, 6, {"--raw-stream-data"});
    EXPECT_EQ(static_cast<int>(shown.out.size()), dict->dictGet("Length")->getInt());
}

// Red (1, 0, 0) grays to 0.3·1 = 0.3. Written with six decimals, that is "0.300000", which
// contains the "0.3000" searched for. The rewritten content must use the gray operator g and no
// rg.
TEST(PageGrayTest, RedFillBecomesItsGrayWithSixDecimals) {
    auto d = test::openEdited(grayFixture("1 0 0 rg 0 0 10 10 re f", "<< >>"));
    Page* p = d->doc->getPage(1);
    ASSERT_TRUE(p->convertToGray());
    Object* contents = p->getDict()->dictGet("Contents");
    ASSERT_TRUE(contents->isStream());
    EXPECT_TRUE(contents->streamGetDict()->dictGet("Filter")->isNameNamed("FlateDecode"));
    const std::string text = test::readStreamChars(contents->getStream());
    EXPECT_EQ(text.find("rg"), std::string::npos) << text;
    EXPECT_NE(text.find("0.3000"), std::string::npos) << text;
    EXPECT_NE(text.find(" g\r\n"), std::string::npos) << text;
}

// A page drawing form 5, which draws form 6, ... down to form 4 + n, each
// setting a colour.
std::string formChain(int n) {
    // Form i is object 5 + i and names object 6 + i as /N. Only the last form, object 4 + n, has
    // no resources and ends the chain. For n = 200 the forms are objects 5 to 204.
    std::vector<std::string> forms;
    for (int i = 0; i < n; ++i) {
        const std::string next = std::to_string(6 + i);
        forms.push_back(streamObject(
            "/Subtype /Form /BBox [0 0 9 9]" +
                (i + 1 < n ? " /Resources << /XObject << /N " + next + " 0 R >> >>" : ""),
            i + 1 < n ? "1 0 0 rg /N Do" : "1 0 0 rg"));
    }
    return grayFixture("/N Do", "<< /XObject << /N 5 0 R >> >>", forms);
}

// pageChanged is what convertToGray must return. When it is false, the saved file must hold no
// update objects at all.
TEST(PageGrayTest, WhatCannotBeGrayedStaysAsItWas) {
    struct Case {
        const char* name;
        std::string pdf;
        bool pageChanged;
    };
    // The huge image declares 10^12 RGB pixels but carries 1000 deflated bytes. The gray image has
    // its space given as a one-element array. The ring has A drawing B drawing A, so following
    // forms must stop even though each form still sets a colour to gray.
    const Case cases[] = {
        // Far more pixels than a stream may decode to, from a few bytes.
        {"huge image",
         grayFixture("q 200 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                     {streamObject("/Type /XObject /Subtype /Image /Width 1000000 /Height 1000000 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                                   "/FlateDecode",
                                   test::zlibDeflated(std::string(1000, '\x7f')))}),
         false},
        {"image already gray",
         grayFixture("q 200 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                     {streamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                   "/ColorSpace [/DeviceGray] /BitsPerComponent 8",
                                   "x")}),
         false},
        {"image with an unknown filter",
         grayFixture("q 200 0 0 100 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
                     {streamObject(kRgbImage + "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                               "/Filter /NoSuchDecode",
                                   rgbPixels())}),
         false},
        {"content that does not inflate",
         test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
                        streamObject("/Filter /FlateDecode", "not deflate data at all")}),
         false},
        {"forms drawing each other in a ring",
         grayFixture("/A Do", "<< /XObject << /A 5 0 R >> >>",
                     {streamObject("/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << "
                                   "/B 6 0 R >> >>",
                                   "/B Do 1 0 0 rg"),
                      streamObject("/Subtype /Form /BBox [0 0 9 9] /Resources << /XObject << "
                                   "/A 5 0 R >> >>",
                                   "/A Do 0 0 1 rg")}),
         true},
        // Deeper than forms are followed: the deep end keeps its colour.
        {"a chain of 200 forms", formChain(200), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto d = test::openEdited(k.pdf);
        Page* p = d->doc->getPage(1);
        EXPECT_EQ(p->convertToGray(), k.pageChanged);
        const fs::path out = d->save("out.pdf");
        // A changed page only has to be sound. Fully graying it is not checked, as the ring and
        // the deep chain keep some colour.
        if (k.pageChanged) {
            EXPECT_TRUE(test::qpdfChecksClean(out));
        } else {
            // Saving an unchanged document must append nothing after the original bytes.
            EXPECT_EQ(test::qpdfObjectsFrom(out, d->original.size()), std::vector<int>{})
                << "nothing written";
        }
    }
}

TEST(PageGrayTest, RangeFormChecksItsPagesAndTellsTheViewer) {
    test::TempDir dir;
    const fs::path file = dir / "doc.pdf";
    test::writeFile(file, test::flatPdf({101, 102, 103}));
    test::RecordingViewer viewer;
    auto doc = test::openPdfDoc(file, &viewer);
    ASSERT_TRUE(doc->isOk());
    // Calls recorded while opening are dropped, so only the conversion calls below are compared.
    viewer.calls.clear();
    // A first page of 0, a last page past the end, and a reversed range each convert nothing and
    // notify nothing.
    EXPECT_EQ(doc->convertToGray(0, 1), 0);
    EXPECT_EQ(doc->convertToGray(2, 4), 0);
    EXPECT_EQ(doc->convertToGray(3, 2), 0);
    EXPECT_TRUE(viewer.callsOf("PageContentChanged").empty());
    EXPECT_EQ(doc->convertToGray(2, 3), 1);
    // Here the viewer hears of both pages 2 and 3, in order, while the returned count is 1.
    EXPECT_EQ(viewer.callsOf("PageContentChanged"),
              (std::vector<std::string>{"PageContentChanged 2", "PageContentChanged 3"}));
}

}  // namespace
}  // namespace quillon
