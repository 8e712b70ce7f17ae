// The seal list the host reads as XML, read back by an outside XML parser,
// and moving seals.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/crypto/Base64.h"
#include "core/pdf/Object.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealTexts.h"
#include "seals/SealedDocFixture.h"

namespace quillon {
namespace {

// Python's XML parser reads the text and prints, per item, its tag and then
// each child as tag=text, one a line.
std::string parsedItems(const test::TempDir& dir, const std::string& xml) {
    test::writeFile(dir / "list.xml", xml);
    const test::CommandResult r =
        test::runCommand({"python3", "-c",
                          "import sys, xml.etree.ElementTree as E\n"
                          "root = E.parse(sys.argv[1]).getroot()\n"
                          "print(root.tag)\n"
                          "for item in root:\n"
                          "    print(item.tag)\n"
                          "    for f in item: print(f.tag + '=' + (f.text or ''))\n",
                          (dir / "list.xml").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err << xml;
    return r.out;
}

class SealListXmlTest : public test::SealedDocTest {
  protected:
    SealListXmlTest() : d_(test::openEdited(test::fivePagePdf())) {}

    Annot* lastAnnot(int page) {
        Annots* annots = d_->doc->getPage(page)->getAnnots();
        return annots->getAnnot(annots->getNumAnnots() - 1);
    }

    std::unique_ptr<test::EditedDoc> d_;
};

TEST_F(SealListXmlTest, EverySealIsListedWithItsFieldsAndTextsRoundTrip) {
    // A key whose seal name and unit hold what XML must escape.
    const auto key = temp_ / "odd";
    test::makeTestKey(key, test::kSealPin, {"A<B & \"C\" 'D' >"});
    seals_->SignatureFileName = Utf8ToWide(key.string());
    std::vector<KeySealEntry> list;
    ASSERT_EQ(seals_->ListKeySeals(list, 0), 0);
    PDFDoc* doc = d_->doc.get();
    ASSERT_EQ(place(doc, 1, 100, 100), 0);
    const SealInfo first = seals_->FSealInfo;
    // The second seal is signed; the third protects nothing.
    ASSERT_EQ(place(doc, 2, 100, 100), 0);
    const std::u16string pin = Utf8ToWide(test::kSealPin);
    ASSERT_EQ(seals_->DigitalSign(doc, lastAnnot(2), &pin), 0);
    ObjSlot cert;
    lastAnnot(2)->getDict()->dictGet("certContext", cert.out());
    const std::string certificate = TSignature::SealObjectBytes(cert.get());
    seals_->ProtectedDoc = 0;
    ASSERT_EQ(place(doc, 3, 100, 100), 0);

    const std::string app = "Quillon " + WideToUtf8(ResGetVersionText(0));
    auto item = [&](int i, const char* cert, const std::string& context, const char* protect,
                    const char* result) {
        return "Item-" + std::to_string(i) +
               "\nSignatureName=A<B & \"C\" 'D' >\nSignatureApp=" + app +
               "\nSignatureUnit=Test Unit\nSignatureUser=Test User\nSignatureKeySN=" +
               first.KeySerial + "\nSignatureSN=" + first.SealSerial +
               "\nSignatureDate=DATE\nSignatureType=0\n" +
               "SignatureLocked=False\nSignatureCert=" + cert + "\n" +
               (context.empty() ? "" : "SignatureCertContext=" + context + "\n") +
               "SignatureProtect=" + protect + "\nSignatureResult=" + result + "\n";
    };
    std::string all = parsedItems(temp_, seals_->SealListXml(doc, -1));
    // Creation times differ from run to run.
    for (size_t at = 0; (at = all.find("SignatureDate=", at)) != std::string::npos; ++at)
        all.replace(at + 14, all.find('\n', at) - at - 14, "DATE");
    EXPECT_EQ(all, "Ravazuzad_OVI\n" + item(0, "False", "", "True", "True") +
                       item(1, "True", EncodeBase64(certificate), "True", "True") +
                       // Placed without protection: never checked, so never
                       // reported as a good result.
                       item(2, "False", "", "False", "False"));
    const std::string one = parsedItems(temp_, seals_->SealListXml(doc, 1));
    EXPECT_EQ(one.rfind("Ravazuzad_OVI\nItem-1\n", 0), 0u) << one;
    EXPECT_EQ(one.find("Item-0"), std::string::npos);
    EXPECT_EQ(parsedItems(temp_, seals_->SealListXml(doc, 7)), "Ravazuzad_OVI\n");
    EXPECT_EQ(seals_->SealListXml(nullptr, -1), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
}

TEST_F(SealListXmlTest, AMovedSealKeepsItsSizeCentredOnTheNewPoint) {
    PDFDoc* doc = d_->doc.get();
    ASSERT_EQ(place(doc, 3, 100, 100), 0);  // page 3 is turned by 270
    ASSERT_EQ(place(doc, 1, 100, 100), 0);
    Annot* seal = lastAnnot(1);
    double x1, y1, x2, y2;
    seal->getRect(&x1, &y1, &x2, &y2);
    const double w = x2 - x1, h = y2 - y1;
    const std::u16string pin = Utf8ToWide(test::kSealPin);

    struct Case {
        int number;
        const char16_t* text;
        int mode;
        const char16_t* pin;
        int result;
        double cx, cy;  // the centre afterwards
    };
    const Case cases[] = {
        {2, u"200,300", 1, pin.c_str(), 0, 200, 300},
        {2, u"10,10", 2, pin.c_str(), 0, 30, 40},
        // The word on page 1 nearest its top.
        {2, u"SEAL", 0, pin.c_str(), 0, 65.3, 303.5},
        // No position on the seal's page, no such seal, a wrong PIN.
        {2, u"900,10", 1, pin.c_str(), -1, 65.3, 303.5},
        {2, u"nowhere", 0, pin.c_str(), -1, 65.3, 303.5},
        {3, u"10,10", 1, pin.c_str(), kTextNoSuchSeal, 65.3, 303.5},
        {0, u"10,10", 1, pin.c_str(), kTextNoSuchSeal, 65.3, 303.5},
        {2, u"10,10", 1, u"0000", -2, 65.3, 303.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.mode));
        const int result = seals_->MoveSeal(doc, c.number, c.text, c.mode, c.pin);
        if (c.result == -2)
            EXPECT_NE(result, 0);
        else
            EXPECT_EQ(result, c.result);
        seal->getRect(&x1, &y1, &x2, &y2);
        EXPECT_NEAR(x2 - x1, w, 1e-6);
        EXPECT_NEAR(y2 - y1, h, 1e-6);
        EXPECT_NEAR((x1 + x2) / 2, c.cx, 1);
        EXPECT_NEAR((y1 + y2) / 2, c.cy, 3);
        EXPECT_EQ(seal->getPageNum(), 1);
    }
    // The seal on the turned page moves by the page as it is shown.
    Annot* turned = lastAnnot(3);
    ASSERT_EQ(seals_->MoveSeal(doc, 1, u"100,50", 1, pin), 0);
    turned->getRect(&x1, &y1, &x2, &y2);
    EXPECT_NEAR((x1 + x2) / 2, 50, 1e-6);
    EXPECT_NEAR((y1 + y2) / 2, 300, 1e-6);
    EXPECT_EQ(turned->getPageNum(), 3);
}

}  // namespace
}  // namespace quillon
