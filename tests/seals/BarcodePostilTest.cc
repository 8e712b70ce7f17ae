// The other things placed on a page: barcode seals (the image component's
// QR picture, opaque unless a print watermark lies beneath it), postils (a
// picture without a record), and the pen-made kinds, which are not
// available yet.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/PlaceSealFixture.h"
#include "seals/SealObjectEdits.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "seals/place/SealPlacing.h"
#include "seals/record/SealTexts.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::kPin;
using test::onePagePdf;
using test::PlaceSealTest;

std::vector<double> rectOf(Annot* a) {
    double x1, y1, x2, y2;
    a->getRect(&x1, &y1, &x2, &y2);
    return {x1, y1, x2, y2};
}

// Pixels of a 300 x 300 point page rendered at 72 dpi whose green channel
// is below 128, inside a rectangle of page space.
int inkIn(const test::PpmImage& image, const std::vector<double>& r) {
    int ink = 0;
    for (int y = static_cast<int>(r[1]) + 1; y < static_cast<int>(r[3]); ++y)
        for (int x = static_cast<int>(r[0]) + 1; x < static_cast<int>(r[2]); ++x)
            ink += static_cast<unsigned char>(
                       image.pixels[(static_cast<size_t>(300 - y) * 300 + x) * 3 + 1]) < 128;
    return ink;
}

TEST_F(PlaceSealTest, BarcodeSealIsOpaqueUnlessAWatermarkLiesBeneath) {
    auto d = test::openEdited(onePagePdf());
    PDFDoc* doc = d->doc.get();
    // Placing names the pages, as version 10's list then reads them; apart
    // from that, what the seal adds stays out of every fingerprint.
    NamePages(doc);
    const std::vector<std::string> before = fingerprints(doc);
    ASSERT_TRUE(seals_->imageReady());
    seals_->imageComponent()->SetText("https://example.org/contracts/42");
    ASSERT_EQ(seals_->PrepareSeal(doc, kSealChoiceBarcode, 0, {}, 0, Utf8ToWide(kPin)), 0);
    const SealInfo& record = seals_->record();
    EXPECT_EQ(record.typeSign, kSealKindBarcode);
    EXPECT_EQ(record.keyItemIndex, kSealChoiceBarcode);
    EXPECT_EQ(record.KeyName, WideToAnsi(ResGetText(kTextBarcode)));
    EXPECT_EQ(record.UserName, "Test User");
    EXPECT_NEAR(record.Width, record.actWidth * 0.8, 1e-3);
    // The picture placed is the component's barcode, undated.
    const std::string gif = seals_->imageComponent()->Picture(0);
    Picture code;
    ASSERT_TRUE(code.loadFromBytes(gif.data(), gif.size()));
    std::string codeRgb;
    ASSERT_TRUE(BitmapToRGB(code, 0, &codeRgb));
    ASSERT_EQ(record.actWidth, code.width());

    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 150, 150), 0);
    EXPECT_EQ(seals_->sealList().back().text, u"#0 " + ResGetText(kTextBarcode));
    EXPECT_EQ(fingerprints(doc), before);
    Annot* annot = d->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    Object* image = SealFormIcon(annot->getAppearance());
    EXPECT_TRUE(image->streamGetDict()->dictGet("Mask")->isNull());
    const int imageNum = image->getObjNum();
    const std::vector<double> r = rectOf(annot);
    const fs::path saved = d->save("barcode.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    EXPECT_TRUE(test::qpdfShowObject(saved, imageNum, {"--filtered-stream-data"}).out == codeRgb);
    EXPECT_GT(inkIn(test::pdftoppmPage(saved, 1, 72), r), 0);
    EXPECT_EQ(inkIn(test::pdftoppmPage(saved, 1, 72, {"-hide-annotations"}), r), 0);

    // Over a print watermark the white of the code stays see-through.
    ResSetSettingBool(u"PrnWMCheck", true);
    ASSERT_EQ(seals_->PrepareSeal(doc, kSealChoiceBarcode, 0, {}, 0, Utf8ToWide(kPin)), 0);
    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 100, 100), 0);
    ResSetSettingBool(u"PrnWMCheck", false);
    Annot* marked = d->catalog()->getPage(1)->getAnnots()->getAnnot(1);
    EXPECT_TRUE(marked->getDict()->dictGet("WM")->dictGet("N")->isStream());
    Object* mask = SealFormIcon(marked->getAppearance())->streamGetDict()->dictGet("Mask");
    ASSERT_EQ(mask->arrayLength(), 6);
    EXPECT_EQ(mask->arrayGet(0)->getInt(), 200);
    EXPECT_EQ(mask->arrayGet(5)->getInt(), 255);
    EXPECT_TRUE(test::qpdfChecksClean(d->save("barcode-marked.pdf")));

    // The pen-made kinds need the pen window, which is not there.
    for (int choice : {kSealChoiceRaycode, kSealChoiceHandwriting, kSealChoicePostil})
        EXPECT_EQ(seals_->PrepareSeal(doc, choice, 0, {}, 0, Utf8ToWide(kPin)), kTextSelectSeal)
            << choice;
    // A barcode without text has no picture.
    seals_->imageComponent()->SetText("");
    EXPECT_EQ(seals_->PrepareSeal(doc, kSealChoiceBarcode, 0, {}, 0, Utf8ToWide(kPin)),
              kTextSealPictureFailed);
}

TEST_F(PlaceSealTest, PostilIsAPictureWithoutARecord) {
    const fs::path picture = temp_ / "postil.gif";
    test::writeSealPicture(picture, 40, 30);
    test::editOptions(*seals_, [](TSignature::Options& o) { o.DateCheck = 0; });
    ASSERT_TRUE(seals_->LoadSealImage(Utf8ToWide(picture.string()), false));
    // 96 dots per inch: 30 x 22.5 points.
    ASSERT_NEAR(seals_->record().Width, 30, 1e-4);

    auto d = test::openEdited(onePagePdf());
    PDFDoc* doc = d->doc.get();
    const std::vector<std::string> before = fingerprints(doc);
    ASSERT_EQ(seals_->PlacePostil(doc, 1, 100, 120), 0);
    Annot* annot = d->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    EXPECT_TRUE(annot->isSubtype("Postil"));
    // Half sizes in whole points.
    EXPECT_EQ(rectOf(annot), (std::vector<double>{85, 109, 115, 131}));
    Object* dict = annot->getDict();
    EXPECT_TRUE(dict->dictGet("Info")->isName());
    EXPECT_TRUE(dict->dictGet("ChildList")->isNull());
    EXPECT_TRUE(d->catalog()->getDict()->dictGet("sealNum")->isNull());
    EXPECT_TRUE(seals_->sealList().empty());
    Object* form = annot->getAppearance();
    const int formNum = form->getObjNum();
    Object* image = SealFormIcon(form);
    EXPECT_EQ(image->streamGetDict()->dictGet("Width")->getInt(), 40);
    EXPECT_EQ(image->streamGetDict()->dictGet("Mask")->arrayLength(), 6);
    // A postil is page content like any other annotation: the fingerprints
    // of seals placed before it see it.
    EXPECT_NE(fingerprints(doc), before);
    const fs::path saved = d->save("postil.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    const std::string formText = test::qpdfShowObject(saved, formNum).out;
    EXPECT_NE(formText.find("/BBox [ 0.0 0.0 40.0 30.0 ]"), std::string::npos) << formText;
    EXPECT_GT(inkIn(test::pdftoppmPage(saved, 1, 72), rectOf(annot)), 200);

    // A turned page turns the postil.
    auto turned = test::openEdited(onePagePdf("/Rotate 90"));
    ASSERT_EQ(seals_->PlacePostil(turned->doc.get(), 1, 100, 120), 0);
    Annot* across = turned->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    EXPECT_EQ(rectOf(across), (std::vector<double>{89, 105, 111, 135}));
    Object* turnedImage = SealFormIcon(across->getAppearance());
    EXPECT_EQ(turnedImage->streamGetDict()->dictGet("Width")->getInt(), 30);
    EXPECT_EQ(turnedImage->streamGetDict()->dictGet("Rotate")->getInt(), 90);
    EXPECT_TRUE(test::qpdfChecksClean(turned->save("turned.pdf")));

    // No page, or a picture that cannot be made: nothing is placed.
    EXPECT_EQ(seals_->PlacePostil(doc, 2, 100, 120), -1);
    seals_->SetSealPictureStep([](const Picture&, int, std::string*) { return false; });
    EXPECT_EQ(seals_->PlacePostil(doc, 1, 10, 10), kTextSealPictureFailed);
    EXPECT_EQ(d->catalog()->getPage(1)->getAnnots()->getNumAnnots(), 1);
}

}  // namespace
}  // namespace quillon
