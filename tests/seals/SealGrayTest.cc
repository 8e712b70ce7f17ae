// Graying a placed seal: the image under the seal's appearance becomes gray
// in the document (pdfimages and pdftoppm see it after saving, qpdf finds
// the file sound), and appearances without a usable image are refused
// without harm.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "platform/gfx/Picture.h"
#include "seals/SealFolders.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// The seal image's pixels as BitmapToRGB writes them for a picture two wide
// and four high turned by 90 degrees: four wide, two high.
std::string sealImageBytes() {
    const uint32_t column0[4] = {0xFF0000, 0xFFFFFF, 0xD2DCE6, 0xC7FFFF};
    const uint32_t column1[4] = {0x0000FF, 0xC8C8C8, 0x000000, 0xFFFFFF};
    Picture picture(2, 4);
    for (int y = 0; y < 4; ++y) {
        picture.setPixel(0, y, 0xFF000000u | column0[y]);
        picture.setPixel(1, y, 0xFF000000u | column1[y]);
    }
    std::string rgb;
    EXPECT_TRUE(BitmapToRGB(picture, 90, &rgb));
    return rgb;
}

std::string imageObject(const std::string& bytes, const std::string& extra = "") {
    return "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
           "/BitsPerComponent 8" +
           extra + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes +
           "\nendstream";
}

// A page with one seal annotation (4) whose appearance (5) draws the image
// `image` (6) over the whole seal through a nested form (7).
std::string sealedPdf(const std::string& image) {
    return test::annotatedPagePdf(
        "[4 0 R]", {"<< /Type /Annot /Subtype /Stamp /Rect [100 100 300 200] /AP << /N 5 0 R >> >>",
                    test::formXObject("q 100 0 0 100 0 0 cm /Fm0 Do Q",
                                      " /Resources << /XObject << /Fm0 7 0 R >> >>"),
                    image,
                    test::formXObject(
                        "/Im0 Do", " /BBox [0 0 1 1] /Resources << /XObject << /Im0 6 0 R >> >>")});
}

class SealGray : public ::testing::Test {
  protected:
    SealGray() : seal_(&viewer_, nullptr, nullptr) {}
    Annot* firstAnnot(test::EditedDoc& d) {
        Annots* annots = d.catalog()->getPage(1)->getAnnots();
        return annots && annots->getNumAnnots() > 0 ? annots->getAnnot(0) : nullptr;
    }

    test::SealFolders folders_;
    test::RecordingViewer viewer_;
    TSignature seal_;
};

TEST_F(SealGray, TheSealsImageBecomesGrayInTheSavedDocument) {
    const std::string rgb = sealImageBytes();
    auto d = test::openEdited(sealedPdf(imageObject(rgb)));
    Annot* annot = firstAnnot(*d);
    ASSERT_NE(annot, nullptr);
    ASSERT_EQ(seal_.GraySealImage(d->doc.get(), annot), 0);
    const auto saved = d->save("gray.pdf");
    EXPECT_EQ(test::qpdfCheck(saved).exitCode, 0) << test::qpdfCheck(saved).out;

    std::string expected = rgb;
    GraySealRgb(&expected);
    ASSERT_NE(expected, rgb);
    const test::PpmImage image = test::pdfimagesFirst(saved);
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, expected);
    // The original file's image is untouched in front of the update.
    EXPECT_EQ(test::pdfimagesFirst(d->file).pixels, rgb);

    // On the page: at 72 dpi the seal covers x 100..300, y 200..300 from the
    // top; its top-left quarter is the first pixel of the image, now gray.
    const test::PpmImage page = test::pdftoppmPage(saved, 1, 72);
    ASSERT_EQ(page.width, 400);
    const size_t at = (static_cast<size_t>(225) * 400 + 125) * 3;
    EXPECT_EQ(page.pixels.substr(at, 3), std::string(3, '\x64'));
}

TEST_F(SealGray, WithoutAnRgbImageNothingChangesAndTheFailureIsShown) {
    const std::string rgb = sealImageBytes();
    const std::string gray(8, '\x80');
    const struct {
        const char* what;
        std::string pdf;
    } cases[] = {
        {"no appearance", test::annotatedPagePdf(
                              "[4 0 R]", {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] >>"})},
        {"a form without images",
         test::annotatedPagePdf("[4 0 R]", {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP "
                                            "<< /N 5 0 R >> >>",
                                            test::formXObject("0 0 1 1 re f")})},
        {"a form that draws itself",
         test::annotatedPagePdf(
             "[4 0 R]",
             {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP << /N 5 0 R >> >>",
              test::formXObject("/Fm0 Do", " /Resources << /XObject << /Fm0 5 0 R >> >>")})},
        {"a gray image",
         sealedPdf("<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8 /Length 8 >>\nstream\n" +
                   gray + "\nendstream")},
        {"a 16-bit image", sealedPdf(imageObject(rgb + rgb, " /BitsPerComponent 16"))},
        {"an image too large for a seal", sealedPdf(imageObject(rgb, " /Width 5000"))},
        {"an image with no bytes", sealedPdf(imageObject(""))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer_.calls.clear();
        auto d = test::openEdited(c.pdf);
        Annot* annot = firstAnnot(*d);
        ASSERT_NE(annot, nullptr);
        EXPECT_EQ(seal_.GraySealImage(d->doc.get(), annot), kTextSealGrayFailed);
        ASSERT_EQ(viewer_.calls.size(), 1u);
        EXPECT_EQ(viewer_.calls[0], "ShowMessage 23 1 0");
        EXPECT_EQ(d->doc->getModCount(), 0);
    }
    EXPECT_EQ(seal_.GraySealImage(nullptr, nullptr), kTextSealGrayFailed);
}

}  // namespace
}  // namespace quillon
