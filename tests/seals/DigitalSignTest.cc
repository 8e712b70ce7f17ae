// Digital signatures of seals: what signing stores (checked with the openssl
// command), the refusals before anything is signed, and verification that
// holds a signature to its seal, its stored certificate and the document as
// it stands.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/ScriptedSealPresenter.h"
#include "seals/SealObjectEdits.h"
#include "seals/SealedDocFixture.h"
#include "seals/record/SealTexts.h"

namespace quillon {
namespace {

// The fixture holds one freshly opened five-page edited document per test, plus a presenter that
// records certificate dialogs and shown certificates.
class DigitalSignTest : public test::SealedDocTest {
  protected:
    DigitalSignTest() : d_(test::openEdited(test::fivePagePdf())) {
        seals_->SetPresenter(&presenter_);
    }

    // The last annotation of a page.
    Annot* lastAnnot(int page) {
        Annots* annots = d_->doc->getPage(page)->getAnnots();
        return annots->getAnnot(annots->getNumAnnots() - 1);
    }
    // A seal of the key placed on a page; its annotation.
    Annot* placed(int page, double x = 150, double y = 200) {
        EXPECT_EQ(place(d_->doc.get(), page, x, y), 0);
        return lastAnnot(page);
    }
    // Returns the bytes stored under key. The tests rely on this being empty for entries a signing
    // never wrote.
    std::string entry(Annot* a, const char* key) {
        ObjSlot v;
        a->getDict()->dictGet(key, v.out());
        return TSignature::SealObjectBytes(v.get());
    }
    int sign(Annot* a) {
        const std::u16string pin = Utf8ToWide(test::kSealPin);
        return seals_->DigitalSign(d_->doc.get(), a, &pin);
    }
    // Checks without a certificate argument, so the seal's stored certificate is used.
    int check(Annot* a) { return seals_->CheckDigitalSign(d_->doc.get(), a, nullptr); }

    std::unique_ptr<test::EditedDoc> d_;
    ScriptedSealPresenter presenter_;
};

TEST_F(DigitalSignTest, SignedSealHoldsCmsMessagesThatOpensslVerifiesAgainstTheCertificate) {
    Annot* seal = placed(1);
    // The two fingerprint texts are taken from the record right after placing. The signed messages
    // must carry exactly these texts.
    const std::string fingerprint = seals_->record().strMd5;
    const std::string fingerprint6 = seals_->record().strMd6;
    ASSERT_FALSE(fingerprint.empty());
    ASSERT_EQ(sign(seal), 0);
    EXPECT_EQ(seals_->record().bCertSign, 1);
    // Each of the three entries must be a stream whose strLen equals its byte count. A missing or
    // non-integer strLen becomes -1 and fails the comparison.
    for (const char* key : {"certSignMsg", "certContext", "certSignMsg6"}) {
        ObjSlot v;
        seal->getDict()->dictGet(key, v.out());
        ASSERT_TRUE(v->isStream()) << key;
        ObjSlot len;
        v->streamGetDict()->dictGet("strLen", len.out());
        EXPECT_EQ(len->isInt() ? len->getInt() : -1, static_cast<int>(entry(seal, key).size()))
            << key;
    }
    EXPECT_EQ(check(seal), TSignature::kDigitalSignGood);

    // Saved and read back by the openssl command: each message verifies with
    // the stored certificate alone and holds the fingerprint text.
    const auto saved = d_->save("signed.pdf");
    auto again = test::openPdfDoc(saved);
    Annots* annots = again->getPage(1)->getAnnots();
    // After reopening the saved file, the seal is again the newest annotation on page 1.
    Annot* read = annots->getAnnot(annots->getNumAnnots() - 1);
    const auto der = [&](const char* key) {
        ObjSlot v;
        read->getDict()->dictGet(key, v.out());
        return TSignature::SealObjectBytes(v.get());
    };
    test::writeFile(temp_ / "cert.der", der("certContext"));
    // The stored certificate is DER; it is converted to PEM for the openssl cms options below that
    // take it as a file.
    ASSERT_EQ(
        test::runCommand({"openssl", "x509", "-inform", "DER", "-in", (temp_ / "cert.der").string(),
                          "-out", (temp_ / "cert.pem").string()})
            .exitCode,
        0);
    const std::pair<const char*, std::string> messages[] = {{"certSignMsg", fingerprint},
                                                            {"certSignMsg6", fingerprint6}};
    for (const auto& [key, text] : messages) {
        test::writeFile(temp_ / "msg.der", der(key));
        // -nointern takes the signer only from -certfile, and the same file as CAfile lets the
        // certificate vouch for itself. -binary keeps the content bytes unchanged, so stdout must
        // equal the fingerprint exactly.
        const test::CommandResult r = test::runCommand(
            {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
             (temp_ / "msg.der").string(), "-nointern", "-certfile", (temp_ / "cert.pem").string(),
             "-CAfile", (temp_ / "cert.pem").string(), "-purpose", "any"});
        EXPECT_EQ(r.exitCode, 0) << key << ": " << r.err;
        EXPECT_EQ(r.out, text) << key;
    }

    // Verification shows the certificate check with a good verdict, and the
    // certificate can be shown.
    EXPECT_EQ(seals_->VerifyDigitalSign(d_->doc.get(), seal), 0);
    ASSERT_EQ(presenter_.certChecks.size(), 1u);
    EXPECT_TRUE(presenter_.certChecks[0].good);
    EXPECT_EQ(presenter_.certChecks[0].certificate, entry(seal, "certContext"));
    EXPECT_EQ(seals_->ViewCertificate(d_->doc.get(), seal), 0);
    EXPECT_EQ(presenter_.certificatesShown, std::vector<std::string>{entry(seal, "certContext")});
}

TEST_F(DigitalSignTest, SigningTwiceIsRefusedAndLeavesTheStreamsAsTheyWere) {
    Annot* seal = placed(1);
    ASSERT_EQ(sign(seal), 0);
    const std::string message = entry(seal, "certSignMsg"), cert = entry(seal, "certContext"),
                      message6 = entry(seal, "certSignMsg6");
    // The modification count proves that the refused second signing wrote nothing.
    const int modCount = d_->doc->getModCount();
    EXPECT_EQ(sign(seal), kTextAlreadySigned);
    EXPECT_EQ(entry(seal, "certSignMsg"), message);
    EXPECT_EQ(entry(seal, "certSignMsg6"), message6);
    EXPECT_EQ(entry(seal, "certContext"), cert);
    EXPECT_EQ(d_->doc->getModCount(), modCount);
    // Signing through the seal list at index 0 reaches the same seal and is refused the same way.
    EXPECT_EQ(seals_->CertificateSign(d_->doc.get(), 0, Utf8ToWide(test::kSealPin)),
              kTextAlreadySigned);
}

TEST_F(DigitalSignTest, CertificatesOutsideTheirValidityAreRefusedBeforeSigning) {
    struct Case {
        const char* name;
        int startDays, days;
    };
    // The expired key starts 10 days back and lasts 5, so it ended 5 days ago. The other key
    // starts 10 days from now.
    const Case cases[] = {{"expired", -10, 5}, {"not-yet-valid", 10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto key = temp_ / c.name;
        test::makeTestKey(key, test::kSealPin, {"Dated"}, c.days, c.startDays);
        // Switching the key file and listing its seals puts the dated key in use for the placement
        // that follows.
        seals_->SetSignatureFileName(Utf8ToWide(key.string()));
        std::vector<KeySealEntry> list;
        ASSERT_EQ(seals_->ListKeySeals(list, 0), 0);
        Annot* seal = placed(5);
        const int modCount = d_->doc->getModCount();
        // The certificate date is checked before signing, so no entry is written, the modification
        // count stays the same and the seal reads as unsigned.
        EXPECT_EQ(sign(seal), kTextCertificateTime);
        for (const char* k : {"certSignMsg", "certContext", "certSignMsg6"})
            EXPECT_TRUE(entry(seal, k).empty()) << k;
        EXPECT_EQ(d_->doc->getModCount(), modCount);
        EXPECT_EQ(check(seal), TSignature::kDigitalSignNone);
    }
}

TEST_F(DigitalSignTest, ASignatureCopiedFromAnotherSealFails) {
    Annot* first = placed(1, 100, 100);
    Annot* second = placed(1, 200, 300);
    ASSERT_EQ(sign(first), 0);
    ASSERT_EQ(sign(second), 0);
    // Both seals sign the same fingerprint text.
    EXPECT_EQ(entry(first, "certContext"), entry(second, "certContext"));
    EXPECT_EQ(check(first), TSignature::kDigitalSignGood);
    EXPECT_EQ(check(second), TSignature::kDigitalSignGood);
    // The first seal's signature, bytes and all, in the second seal.
    const std::string copied = entry(first, "certSignMsg");
    XRef* xref = d_->doc->getXRef();
    Object* dict = Object::makeDict(nullptr, false, xref);
    Stream* stream = xref->makeStream(copied.data(), static_cast<int>(copied.size()), &dict, 0);
    ASSERT_NE(stream, nullptr);
    second->getDict()->dictSet("certSignMsg", Object::makeStream(nullptr, stream, true, xref));
    ASSERT_EQ(entry(second, "certSignMsg"), copied);
    // The copied message makes the second seal bad, while the first seal's own signature stays
    // good. The verify dialog shows the bad verdict.
    EXPECT_EQ(check(second), TSignature::kDigitalSignBad);
    EXPECT_EQ(check(first), TSignature::kDigitalSignGood);
    EXPECT_EQ(seals_->VerifyDigitalSign(d_->doc.get(), second), 0);
    ASSERT_EQ(presenter_.certChecks.size(), 1u);
    EXPECT_FALSE(presenter_.certChecks[0].good);
}

TEST_F(DigitalSignTest, EditingProtectedContentMakesTheSignatureNotGood) {
    Annot* seal = placed(2);
    ASSERT_EQ(sign(seal), 0);
    const std::string cert = entry(seal, "certContext");
    // A note on page 1, which the seal protects with the rest.
    ASSERT_NE(d_->doc->getPage(1)->getAnnots()->createAnnot("Text", 5, 5, 25, 25), nullptr);
    EXPECT_EQ(check(seal), TSignature::kDigitalSignBad);
    EXPECT_EQ(seals_->VerifyDigitalSign(d_->doc.get(), seal), 0);
    ASSERT_EQ(presenter_.certChecks.size(), 1u);
    EXPECT_FALSE(presenter_.certChecks[0].good);
    EXPECT_EQ(presenter_.certChecks[0].certificate, cert);
}

TEST_F(DigitalSignTest, UnsignedSealsAndOtherEntriesAreNotVerified) {
    Annot* seal = placed(1);
    // An unsigned seal is neither verified nor shown, and no dialog opens.
    EXPECT_EQ(seals_->VerifyDigitalSign(d_->doc.get(), seal), -1);
    EXPECT_EQ(seals_->ViewCertificate(d_->doc.get(), seal), -1);
    EXPECT_TRUE(presenter_.certChecks.empty());
    // Only one seal exists, at index 0, so index 1 and index -1 name no seal.
    EXPECT_EQ(seals_->CertificateSign(d_->doc.get(), 1, Utf8ToWide(test::kSealPin)),
              kTextNoSuchSeal);
    EXPECT_EQ(seals_->CertificateSign(d_->doc.get(), -1, Utf8ToWide(test::kSealPin)),
              kTextNoSuchSeal);
    const std::u16string pin = Utf8ToWide(test::kSealPin);
    EXPECT_EQ(seals_->DigitalSignAndReport(d_->doc.get(), nullptr, pin), -1);
    // A wrong or empty PIN is said as the seal dialog says it, and nothing
    // is written; with the PIN the seal is signed and that is said.
    const int changes = d_->doc->getModCount();
    // A wrong PIN and an empty PIN each return 0. Each shows the same message once, and nothing is
    // signed or modified.
    for (const std::u16string& wrong : {std::u16string(u"000000"), std::u16string()}) {
        EXPECT_EQ(seals_->DigitalSignAndReport(d_->doc.get(), seal, wrong), 0);
        EXPECT_EQ(check(seal), TSignature::kDigitalSignNone);
    }
    EXPECT_EQ(viewer_.callsOf("ShowMessage 2 "), std::vector<std::string>(2, "ShowMessage 2 1 0"));
    EXPECT_EQ(d_->doc->getModCount(), changes);
    // With the right PIN the seal is signed and one success message is shown.
    EXPECT_EQ(seals_->DigitalSignAndReport(d_->doc.get(), seal, pin), 0);
    EXPECT_EQ(viewer_.callsOf("ShowMessage 290"), std::vector<std::string>{"ShowMessage 290 1 0"});
    EXPECT_EQ(check(seal), TSignature::kDigitalSignGood);
    // The seal-list entry is signed by its index with the PIN as well.
    Annot* second = placed(2);
    EXPECT_EQ(seals_->CertificateSign(d_->doc.get(), 1, pin), 0);
    EXPECT_EQ(check(second), TSignature::kDigitalSignGood);
}

TEST_F(DigitalSignTest, SeriesSealsAreSignedWhilePlacedWithTheTypedPassword) {
    // With AutoCertificate on, each seal placed in a series is signed as it is placed, using the
    // stored password.
    test::editOptions(*seals_, [](TSignature::Options& o) { o.AutoCertificate = 1; });
    seals_->SetPassword(Utf8ToWide(test::kSealPin));
    PDFDoc* doc = d_->doc.get();
    // Pages 2 and 3 are turned: the seal's size follows each page.
    ASSERT_EQ(seals_->SeriesSignature(doc, 0, 0, u"1-3", u"100,100", 1, 3, 1, seals_->password()),
              0);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        Annot* seal = lastAnnot(page);
        EXPECT_EQ(check(seal), TSignature::kDigitalSignGood);
        double x1, y1, x2, y2;
        seal->getRect(&x1, &y1, &x2, &y2);
        // The placed seal is wider than it is tall only on page 1. On the turned pages 2 and 3 the
        // proportions are reversed.
        EXPECT_EQ(x2 - x1 > y2 - y1, page == 1) << x2 - x1 << " x " << y2 - y1;
    }
    // Without the password nothing can be signed; the seal stays placed.
    seals_->SetPassword({});
    EXPECT_EQ(place(doc, 4, 100, 100), kTextSignDataFailed);
    EXPECT_TRUE(entry(lastAnnot(4), "certSignMsg").empty());
}

}  // namespace
}  // namespace quillon
