// Placing seals: a key seal prepared from a real key and placed on a page,
// the annotation layout it writes (checked in the saved file with qpdf), the
// seal drawn at its place by pdftoppm, the document's fingerprints left as
// they were, the record read back from the saved file, the counters, and
// re-creating a seal from server data.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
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
#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/SealKitCodes.h"
#include "seals/CommaLocale.h"
#include "seals/PlaceSealFixture.h"
#include "seals/SealObjectEdits.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::deflate;
using test::kPin;
using test::onePagePdf;
using test::PlaceSealTest;
using test::recordText;
using test::streamBytes;

TEST_F(PlaceSealTest, PlacedSealIsWrittenAsTheLayoutSaysAndSurvivesSaving) {
    auto d = test::openEdited(onePagePdf());
    PDFDoc* doc = d->doc.get();
    // Placing names the pages, as version 10's list then reads them; apart
    // from that, what the seal adds stays out of every fingerprint.
    NamePages(doc);
    const std::vector<std::string> before = fingerprints(doc);
    std::vector<int> added;
    seals_->SetOnSealAdded([&added](int index) { added.push_back(index); });

    ASSERT_EQ(seals_->PrepareSeal(doc, 1, 0, {}, 0, Utf8ToWide(kPin)), 0);
    const SealInfo& record = seals_->record();
    EXPECT_EQ(record.KeyName, "Contract");
    EXPECT_EQ(record.UserName, "Test User");
    EXPECT_EQ(record.CompName, "Test Unit");
    EXPECT_EQ(record.proVersion, 10);
    EXPECT_EQ(record.typeSign, kSealKindKey);
    EXPECT_EQ(record.keyItemIndex, 1);
    EXPECT_EQ(record.strMd5, seals_->Fingerprint(doc, 10, {}, nullptr));
    EXPECT_EQ(record.strMd6, seals_->FingerprintV6(doc));
    EXPECT_FALSE(record.KeySerial.empty());
    EXPECT_EQ(record.CreateTime.size(), 19u);
    ASSERT_GT(record.actWidth, 0);
    // A key item's size in centimetres at 96 dots per inch, drawn at 0.8.
    EXPECT_NEAR(record.Width, record.actWidth * 0.8, 0.5);
    EXPECT_NEAR(record.Height, record.actHeight * 0.8, 0.5);
    const float width = record.Width, height = record.Height;

    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 3, 1, 100, 100), 0);
    EXPECT_EQ(added, std::vector<int>{0});
    ASSERT_EQ(seals_->sealList().size(), 1u);
    EXPECT_EQ(seals_->sealList()[0].text, u"#0 Contract");
    EXPECT_EQ(seals_->placedSeals().size(), 1u);
    EXPECT_EQ(record.sealIndex, 0);
    EXPECT_EQ(seals_->docCounters().sealNum, 1);
    // Seals never enter the fingerprints, and neither do the counters.
    EXPECT_EQ(fingerprints(doc), before);

    Page* page = d->catalog()->getPage(1);
    ASSERT_EQ(page->getAnnots()->getNumAnnots(), 1);
    Annot* annot = page->getAnnots()->getAnnot(0);
    double x1, y1, x2, y2;
    annot->getRect(&x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, 100);
    EXPECT_DOUBLE_EQ(y1, 100);
    EXPECT_NEAR(x2, 100 + width, 1e-4);
    EXPECT_NEAR(y2, 100 + height, 1e-4);
    const int annotNum = annot->getDict()->getObjNum();
    ObjSlot info, ap, form;
    annot->getDict()->dictGet("Info", info.out());
    ASSERT_TRUE(info->isDict());
    EXPECT_TRUE(annot->getDict()->dictGetNF("Info")->isRef());
    const int infoNum = info->getObjNum();
    const int baseNum = info->dictGetNF("BaseInfo")->getRefNum();
    annot->getDict()->dictGet("AP", ap.out());
    const int formNum = ap->dictGetNF("N")->getRefNum();
    ap->dictGet("N", form.out());
    const int imageNum = form->streamGetDict()
                             ->dictGet("Resources")
                             ->dictGet("XObject")
                             ->dictGetNF("Icon")
                             ->getRefNum();
    const std::string baseInfo = record.ComposeBaseInfo();

    const fs::path saved = d->save("sealed.pdf");
    const std::string bytes = test::readFile(saved);
    ASSERT_GT(bytes.size(), d->original.size());
    EXPECT_EQ(bytes.substr(0, d->original.size()), d->original);
    EXPECT_TRUE(test::qpdfChecksClean(saved));

    auto show = [&saved](int num, std::vector<std::string> options = {}) {
        test::CommandResult r = test::qpdfShowObject(saved, num, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    const std::string annotText = show(annotNum);
    for (const std::string& part :
         {std::string("/Type /Annot"), std::string("/Subtype /Tarnwell:AddSeal"),
          std::string("/F 4"), std::string("/ChildList [ ]"),
          "/Info " + std::to_string(infoNum) + " 0 R",
          "/AP << /N " + std::to_string(formNum) + " 0 R >>"})
        EXPECT_NE(annotText.find(part), std::string::npos) << part << " in " << annotText;
    EXPECT_EQ(annotText.find("/WM"), std::string::npos);
    const std::string infoText = show(infoNum);
    EXPECT_NE(infoText.find("/proVersion 10"), std::string::npos) << infoText;
    EXPECT_NE(infoText.find("/BaseInfo " + std::to_string(baseNum) + " 0 R"), std::string::npos);
    const std::string baseText = show(baseNum);
    EXPECT_NE(baseText.find("/strLen " + std::to_string(baseInfo.size())), std::string::npos);
    EXPECT_EQ(baseText.find("/Filter"), std::string::npos) << baseText;
    // Read in another process, the record is the one placed.
    EXPECT_EQ(show(baseNum, {"--raw-stream-data"}), baseInfo);
    SealInfo readBack;
    ASSERT_TRUE(readBack.ParseBaseInfo(show(baseNum, {"--raw-stream-data"})));
    readBack.ApplyProVersion(10);
    EXPECT_EQ(readBack.ComposeBaseInfo(), baseInfo);
    EXPECT_EQ(readBack.sealIndex, 0);

    const std::string pw = std::to_string(record.actWidth), ph = std::to_string(record.actHeight);
    const std::string formText = show(formNum);
    for (const std::string& part :
         {std::string("/Subtype /Form"), std::string("/Type /XObject"), std::string("/FormType 1"),
          std::string("/ProcSet [ /PDF /ImageB ]"),
          "/XObject << /Icon " + std::to_string(imageNum) + " 0 R >>"})
        EXPECT_NE(formText.find(part), std::string::npos) << part << " in " << formText;
    EXPECT_EQ(show(formNum, {"--raw-stream-data"}),
              "q " + pw + " 0 0 " + ph + " 0 0 cm\r\n/Icon Do Q\r\n");
    const std::string imageText = show(imageNum);
    for (const std::string& part :
         {std::string("/Subtype /Image"), std::string("/BitsPerComponent 8"),
          std::string("/ColorSpace /DeviceRGB"), std::string("/Filter /FlateDecode"),
          std::string("/Mask [ 200 255 200 255 200 255 ]"), "/Width " + pw, "/Height " + ph,
          "/DecodeParms [ << /Colors 3 /Columns " + pw + " /Rows " + ph + " >> ]"})
        EXPECT_NE(imageText.find(part), std::string::npos) << part << " in " << imageText;
    EXPECT_EQ(imageText.find("/Rotate"), std::string::npos);
    EXPECT_EQ(show(imageNum, {"--filtered-stream-data"}).size(),
              static_cast<size_t>(record.actWidth * record.actHeight * 3));
    const std::string rootText = show(d->catalog()->getDict()->getObjNum());
    for (const char* part : {"/sealNum 1", "/lockedIndex -1", "/PrintKeySN ()", "/Straddle 0"})
        EXPECT_NE(rootText.find(part), std::string::npos) << part << " in " << rootText;

    // The seal is drawn at its place, and only as the annotation: the red
    // middle of the test picture at the middle of the rectangle.
    test::PpmImage shown = test::pdftoppmPage(saved, 1, 72);
    test::PpmImage hidden = test::pdftoppmPage(saved, 1, 72, {"-hide-annotations"});
    ASSERT_EQ(shown.width, 300);
    ASSERT_EQ(hidden.width, 300);
    auto pixel = [](const test::PpmImage& img, double x, double y) {
        const size_t at = (static_cast<size_t>(300 - y) * img.width + static_cast<size_t>(x)) * 3;
        return img.pixels.substr(at, 3);
    };
    const double cx = 100 + width / 2, cy = 100 + height / 2;
    const std::string middle = pixel(shown, cx, cy);
    EXPECT_GT(static_cast<unsigned char>(middle[0]), 150);
    EXPECT_LT(static_cast<unsigned char>(middle[1]), 80);
    EXPECT_EQ(pixel(hidden, cx, cy), "\xff\xff\xff");
    EXPECT_EQ(pixel(shown, 90, 90), "\xff\xff\xff");

    // Reopened, every fingerprint is the one the seal was given, and the
    // record reads back.
    std::unique_ptr<PDFDoc> again = test::openPdfDoc(saved);
    ASSERT_TRUE(again->isOk());
    EXPECT_EQ(fingerprints(again.get()), before);
    Annot* reread = again->getCatalog()->getPage(1)->getAnnots()->getAnnot(0);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(recordText(reread->getDict()), baseInfo);
    EXPECT_EQ(seals_->LoadDocSealState(again.get()), 0);
    EXPECT_EQ(seals_->docCounters().sealNum, 1);
    EXPECT_EQ(seals_->docCounters().lockedIndex, -1);
}

// Where the seal goes for each anchor, the size on a turned page, and what
// the choice, PIN and page allow.
TEST_F(PlaceSealTest, AnchorsRotationAndRefusals) {
    struct Case {
        int anchor;
        double dx, dy;  // the lower-left corner minus the point, in seal widths and heights
    } const cases[] = {{0, -0.5, -0.5}, {1, 0, -1},      {2, 0, -0.5},  {3, 0, 0},
                       {4, -0.5, 0},    {5, -1, -1},     {6, -1, -0.5}, {7, -1, 0},
                       {8, -0.5, -1},   {42, -0.5, -0.5}};
    for (const Case& c : cases) {
        auto d = test::openEdited(onePagePdf());
        ASSERT_EQ(seals_->PrepareSeal(d->doc.get(), 0, 0, {}, 0, Utf8ToWide(kPin)), 0);
        const double w = seals_->record().Width, h = seals_->record().Height;
        ASSERT_EQ(seals_->PlaceSeal(d->doc.get(), 1, c.anchor, 1, 150, 120), 0);
        double x1, y1, x2, y2;
        d->catalog()->getPage(1)->getAnnots()->getAnnot(0)->getRect(&x1, &y1, &x2, &y2);
        EXPECT_NEAR(x1, 150 + c.dx * w, 1e-4) << c.anchor;
        EXPECT_NEAR(y1, 120 + c.dy * h, 1e-4) << c.anchor;
        EXPECT_NEAR(x2 - x1, w, 1e-4) << c.anchor;
    }

    // A page turned by 90: the seal lies across, its picture turned and the
    // image carrying the page's rotation; the record holds the page's size
    // and the seal object the whole seal's afterwards.
    auto turned = test::openEdited(onePagePdf("/Rotate 90"));
    ASSERT_EQ(seals_->PrepareSeal(turned->doc.get(), 0, 0, {}, 0, Utf8ToWide(kPin)), 0);
    const SealInfo whole = seals_->record();
    ASSERT_EQ(seals_->PlaceSeal(turned->doc.get(), 1, 3, 1, 10, 10), 0);
    Annot* a = turned->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    double x1, y1, x2, y2;
    a->getRect(&x1, &y1, &x2, &y2);
    EXPECT_NEAR(x2 - x1, whole.Height, 1e-4);
    EXPECT_NEAR(y2 - y1, whole.Width, 1e-4);
    EXPECT_EQ(seals_->record().Width, whole.Width);
    SealInfo stored;
    ASSERT_TRUE(stored.ParseBaseInfo(recordText(a->getDict())));
    EXPECT_EQ(stored.actWidth, whole.actHeight);
    EXPECT_EQ(stored.actHeight, whole.actWidth);
    Object* image = a->getAppearance()
                        ->streamGetDict()
                        ->dictGet("Resources")
                        ->dictGet("XObject")
                        ->dictGet("Icon");
    EXPECT_EQ(image->streamGetDict()->dictGet("Rotate")->getInt(), 90);
    EXPECT_EQ(image->streamGetDict()->dictGet("Width")->getInt(), whole.actHeight);
    EXPECT_TRUE(test::qpdfChecksClean(turned->save("turned.pdf")));

    auto d = test::openEdited(onePagePdf());
    PDFDoc* doc = d->doc.get();
    EXPECT_EQ(seals_->PrepareSeal(doc, 2, 0, {}, 0, Utf8ToWide(kPin)), kTextSelectSeal);
    EXPECT_EQ(seals_->PrepareSeal(doc, -13, 0, {}, 0, Utf8ToWide(kPin)), kTextSelectSeal);
    EXPECT_EQ(seals_->PrepareSeal(doc, 0, 0, {}, 0, u"1111"), kSealKitWrongPin);
    ASSERT_EQ(seals_->PrepareSeal(doc, 0, 0, {}, 0, Utf8ToWide(kPin)), 0);
    EXPECT_EQ(seals_->PlaceSeal(doc, 2, 0, 1, 10, 10), -1);
    EXPECT_EQ(seals_->PlaceSeal(doc, 0, 0, 1, 10, 10), -1);
    // No document: refused, not a crash.
    EXPECT_EQ(seals_->PlaceSeal(nullptr, 1, 0, 1, 10, 10), -1);
    EXPECT_EQ(seals_->PrepareSeal(nullptr, 0, 0, {}, 0, Utf8ToWide(kPin)), -1);
    EXPECT_EQ(d->catalog()->getPage(1)->getAnnots()->getNumAnnots(), 0);
    EXPECT_TRUE(d->catalog()->getDict()->dictGet("sealNum")->isNull());
}

// Counters come from the catalog (the plain key before its old alias); the
// white-background option puts the picture under KZP; the print watermark
// goes under WM.
TEST_F(PlaceSealTest, CountersWhiteBackgroundAndWatermark) {
    auto d = test::openEdited(onePagePdf({},
                                         "/PEX_sealNum 7 /sealNum 4 /PEX_lockedIndex 2 "
                                         "/PrintKeySN (K-9) /Straddle 1"));
    PDFDoc* doc = d->doc.get();
    test::editOptions(*seals_, [](TSignature::Options& o) { o.WhiteBackgroup = 1; });
    ResSetSettingBool(u"PrnWMCheck", true);
    ASSERT_EQ(seals_->PrepareSeal(doc, 0, 0, {}, 0, Utf8ToWide(kPin)), 0);
    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 150, 150), 0);
    EXPECT_EQ(seals_->record().sealIndex, 4);
    EXPECT_EQ(seals_->sealList().back().text, u"#4 Official");
    Object* root = d->catalog()->getDict();
    EXPECT_EQ(root->dictGet("sealNum")->getInt(), 5);
    EXPECT_EQ(root->dictGet("lockedIndex")->getInt(), 2);
    EXPECT_EQ(test::bytesOf(root->dictGet("PrintKeySN")->getString()), "K-9");
    EXPECT_EQ(root->dictGet("Straddle")->getInt(), 1);
    Object* dict = d->catalog()->getPage(1)->getAnnots()->getAnnot(0)->getDict();
    EXPECT_TRUE(dict->dictGet("AP")->isNull());
    EXPECT_TRUE(dict->dictGet("KZP")->dictGet("N")->isStream());
    EXPECT_TRUE(dict->dictGet("WM")->dictGet("N")->isStream());
    EXPECT_FALSE(seals_->record().PrnWMText.empty());
    EXPECT_TRUE(test::qpdfChecksClean(d->save("counted.pdf")));
    ResSetSettingBool(u"PrnWMCheck", false);
}

// The record and the appearance are written the same whatever the user's
// locale says about decimal commas.
TEST_F(PlaceSealTest, NumbersDoNotFollowTheUserLocale) {
    auto d = test::openEdited(onePagePdf());
    std::string stored;
    float width = 0;
    {
        test::CommaLocale comma(temp_ / "locales");
        if (!comma.active()) GTEST_SKIP() << "no German locale can be made";
        ASSERT_EQ(seals_->PrepareSeal(d->doc.get(), 0, 0, {}, 0, Utf8ToWide(kPin)), 0);
        ASSERT_EQ(seals_->PlaceSeal(d->doc.get(), 1, 0, 1, 150.5, 150.5), 0);
        width = seals_->record().Width;
        stored = recordText(d->catalog()->getPage(1)->getAnnots()->getAnnot(0)->getDict());
    }
    ASSERT_NE(width, static_cast<float>(static_cast<int>(width)));  // a fraction to write
    SealInfo read;
    ASSERT_TRUE(read.ParseBaseInfo(stored));
    EXPECT_EQ(read.Width, width);
    EXPECT_TRUE(test::qpdfChecksClean(d->save("comma.pdf")));
}

// A seal re-created from server data: the picture bytes arrive deflated, the
// record takes the document's next number (a signed one keeps the number its
// signature binds), a barcode picture is opaque.
TEST_F(PlaceSealTest, WriteSealAnnotRecreatesASealFromServerData) {
    auto d = test::openEdited(onePagePdf({}, "/sealNum 2"));
    PDFDoc* doc = d->doc.get();
    SealInfo sent;
    sent.sealIndex = 9;
    sent.Width = 20;
    sent.Height = 10;
    sent.actWidth = 4;
    sent.actHeight = 2;
    sent.typeSign = kSealKindBarcode;
    sent.SetText(SealInfo::kKeyName, "Code");
    const std::string pixels(4 * 2 * 3, '\x40');
    EXPECT_EQ(seals_->WriteSealAnnot(doc, 3, 10, sent.ComposeBaseInfo(), {}, {}, deflate(pixels), 2,
                                     4, 10, 10, 30, 20),
              -1);
    ASSERT_EQ(seals_->WriteSealAnnot(doc, 1, 10, sent.ComposeBaseInfo(), {}, {}, deflate(pixels), 2,
                                     4, 40, 10, 60, 20),
              0);
    SealInfo stored;
    ASSERT_TRUE(stored.ParseBaseInfo(
        recordText(d->catalog()->getPage(1)->getAnnots()->getAnnot(0)->getDict())));
    EXPECT_EQ(stored.sealIndex, 2);
    EXPECT_EQ(seals_->docCounters().sealNum, 3);
    EXPECT_EQ(seals_->sealList().back().text, u"#2 Code");
    ASSERT_EQ(seals_->WriteSealAnnot(doc, 1, 10, sent.ComposeBaseInfo(), "ctx", "msg",
                                     deflate(pixels), 2, 4, 10, 10, 30, 20),
              0);
    Annot* annot = d->catalog()->getPage(1)->getAnnots()->getAnnot(1);
    Object* dict = annot->getDict();
    EXPECT_FALSE(dict->dictGetNF("Info")->isRef());
    EXPECT_EQ(dict->dictGet("Info")->dictGet("proVersion")->getInt(), 10);
    ASSERT_TRUE(stored.ParseBaseInfo(recordText(dict)));
    EXPECT_EQ(stored.sealIndex, 9);
    EXPECT_EQ(seals_->docCounters().sealNum, 4);
    EXPECT_EQ(seals_->sealList().back().text, u"#9 Code");
    EXPECT_EQ(streamBytes(dict->dictGet("certSignMsg")), "msg");
    EXPECT_EQ(dict->dictGet("certContext")->streamGetDict()->dictGet("strLen")->getInt(), 3);
    Object* image = annot->getAppearance()
                        ->streamGetDict()
                        ->dictGet("Resources")
                        ->dictGet("XObject")
                        ->dictGet("Icon");
    EXPECT_TRUE(image->streamGetDict()->dictGet("Mask")->isNull());
    const int imageNum = image->getObjNum();
    const fs::path saved = d->save("recreated.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    EXPECT_EQ(test::qpdfShowObject(saved, imageNum, {"--filtered-stream-data"}).out, pixels);

    // A text that holds no record leaves the annotation without one.
    ASSERT_EQ(seals_->WriteSealAnnot(doc, 1, 10, "", {}, {}, deflate(pixels), 2, 4, 0, 0, 5, 5), 0);
    EXPECT_EQ(d->catalog()->getPage(1)->getAnnots()->getNumAnnots(), 3);
    EXPECT_EQ(seals_->docCounters().sealNum, 4);
}

}  // namespace
}  // namespace quillon
