// The seal list the host reads as XML, read back by an outside XML parser.
// (Moving seals, onto coordinates and onto text found, is in engine/.)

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
#include "seals/SealObjectEdits.h"
#include "seals/SealedDocFixture.h"
#include "seals/record/SealTexts.h"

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
    seals_->SetSignatureFileName(Utf8ToWide(key.string()));
    std::vector<KeySealEntry> list;
    ASSERT_EQ(seals_->ListKeySeals(list, 0), 0);
    PDFDoc* doc = d_->doc.get();
    ASSERT_EQ(place(doc, 1, 100, 100), 0);
    const SealInfo first = seals_->record();
    // The second seal is signed; the third protects nothing.
    ASSERT_EQ(place(doc, 2, 100, 100), 0);
    const std::u16string pin = Utf8ToWide(test::kSealPin);
    ASSERT_EQ(seals_->DigitalSign(doc, lastAnnot(2), &pin), 0);
    ObjSlot cert;
    lastAnnot(2)->getDict()->dictGet("certContext", cert.out());
    const std::string certificate = TSignature::SealObjectBytes(cert.get());
    test::editOptions(*seals_, [](TSignature::Options& o) { o.ProtectedDoc = 0; });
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

}  // namespace
}  // namespace quillon
