// Who sealed: seals signed with real keys (self-signed, or issued by test
// CAs the test makes), checked against a trust store of the test's own, in
// the document as signed and read back from the saved file; and signatures
// that belong to another seal, to the seal before it moved, or to the older
// identifier.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/StreamDict.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/sealkit/OpenSslCertificateComponent.h"
#include "platform/sealkit/SealKeyMaker.h"
#include "platform/sealkit/TrustStore.h"
#include "seals/SealedDocFixture.h"
#include "seals/verify/SignerCheck.h"
#include "support/TestCa.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCaPin = "ca-pin-1";

// Returns true when any reason contains part as a substring, so a test can match a stable fragment
// of a longer message; an empty list gives false.
bool hasReason(const std::vector<std::string>& reasons, const std::string& part) {
    for (const std::string& r : reasons)
        if (r.find(part) != std::string::npos) return true;
    return false;
}

using test::joined;

// Each test starts from an edited copy of a five-page PDF and a trust folder under the fixture's
// temp directory. The helpers place seals, sign them with the test seal pin and read them back
// into verdicts against that folder, which tests fill with root certificates and revocation lists
// as they need.
class SignerCheckTest : public test::SealedDocTest {
  protected:
    SignerCheckTest() : d_(test::openEdited(test::fivePagePdf())), trust_(temp_ / "trust") {
        fs::create_directories(trust_);
    }

    // The seal object works with a new key whose certificate ca issues
    // (self-signed when null), naming unit and user (UTF-8).
    void useKey(const std::string& name, const test::TestCa* ca,
                const std::string& unit = "Test Unit", const std::string& user = "Test User") {
        // ASSERT failures in this helper return from useKey only, so the calling test carries on
        // with whatever key was active before.
        SealKeyRequest request;
        request.iterations = test::kTestKeyIterations;
        request.folder = (temp_ / name).string();
        request.pin = test::kSealPin;
        request.unit = unit;
        request.user = user;
        // The seal picture is a 40 by 30 GIF written beside the key folder and registered under
        // the seal name "Official", which the binding later shows as key-name.
        test::writeSealPicture(temp_ / (name + ".gif"), 40, 30);
        request.seals.emplace_back("Official", (temp_ / (name + ".gif")).string());
        // With a CA, its bundle is written under kCaPin and handed to the key maker with the same
        // pin, so the new certificate is issued by that CA instead of being self-signed.
        if (ca) {
            ca->writeBundle(temp_ / (name + ".p12"), kCaPin);
            request.caBundle = (temp_ / (name + ".p12")).string();
            request.caPin = kCaPin;
        }
        std::string error;
        // make returns an empty result on failure and fills error, which the assertion prints.
        ASSERT_FALSE(SealKeyMaker::make(request, &error).empty()) << error;
        // Pointing the seal object at the new folder and listing its seals makes later placements
        // and signatures use this key.
        seals_->SetSignatureFileName(Utf8ToWide(request.folder));
        std::vector<KeySealEntry> list;
        ASSERT_EQ(seals_->ListKeySeals(list, 0), 0);
    }
    std::string certificateOf(const std::string& key) {
        // The certificate the key maker wrote for this key, used to revoke exactly that
        // certificate.
        return test::readFile(temp_ / key / "SealKey.pem");
    }
    // The last annotation of a page.
    static Annot* lastAnnot(PDFDoc* doc, int page) {
        // placeSeal relies on a placement appending its annotation, so the last entry is the seal
        // just placed.
        Annots* annots = doc->getPage(page)->getAnnots();
        return annots->getAnnot(annots->getNumAnnots() - 1);
    }
    Annot* placeSeal(int page, double x, double y) {
        // EXPECT rather than ASSERT so the helper can still return the annotation.
        EXPECT_EQ(place(d_->doc.get(), page, x, y), 0);
        return lastAnnot(d_->doc.get(), page);
    }
    int sign(Annot* a) {
        const std::u16string pin = Utf8ToWide(test::kSealPin);
        // DigitalSign takes the pin as UTF-16 and returns 0 on success.
        return seals_->DigitalSign(d_->doc.get(), a, &pin);
    }
    Annot* placeSigned(int page, double x, double y) {
        Annot* a = placeSeal(page, x, y);
        EXPECT_EQ(sign(a), 0);
        return a;
    }
    SignatureVerdict verdictOf(PDFDoc* doc, Annot* a, const std::string& trust) {
        // ReadSealInfo loads the seal's record into the seal object; the record is taken as a
        // value before the check, so the verdict uses the record read from this doc.
        EXPECT_TRUE(seals_->ReadSealInfo(doc, a, true));
        const SealInfo record = seals_->record();
        return checkSealSignature(doc, a, record, *seals_, trust);
    }
    // Shorthand for the working document and the test's own trust folder.
    SignatureVerdict verdictOf(Annot* a) { return verdictOf(d_->doc.get(), a, trust_.string()); }
    std::string entry(Annot* a, const char* key) {
        ObjSlot v;
        a->getDict()->dictGet(key, v.out());
        // The entry's raw bytes, so entry and setEntry can move a signature from one seal to
        // another unchanged.
        return TSignature::SealObjectBytes(v.get());
    }
    void setEntry(Annot* a, const char* key, const std::string& bytes) {
        XRef* xref = d_->doc->getXRef();
        Object* dict = Object::makeDict(nullptr, false, xref);
        // The bytes become a new stream with a fresh dictionary that replaces whatever object the
        // key held.
        Stream* stream = xref->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, 0);
        ASSERT_NE(stream, nullptr);
        a->getDict()->dictSet(key, Object::makeStream(nullptr, stream, true, xref));
    }

    // The seal's image, first under its appearance, replaced by a gray one
    // with the same entries.
    void repaint(Annot* seal) {
        // The walk follows the first XObject resource of each form, at most 8 levels deep, until
        // it reaches a stream whose Subtype is Image; holder and name remember where that image
        // hangs so it can be swapped there.
        Object* holder = nullptr;
        std::string name;
        Object* image = seal->getAppearance();
        for (int depth = 0; image && image->isStream() && depth < 8; ++depth) {
            Object* dict = image->streamGetDict();
            if (dict->dictGet("Subtype")->isNameNamed("Image")) break;
            holder = dict->dictGet("Resources")->dictGet("XObject");
            // Every form on the way must have at least one XObject, otherwise there is no path
            // down to an image.
            ASSERT_TRUE(holder->isDict() && holder->dictLength() > 0);
            name = holder->dictGetKey(0);
            image = holder->dictGetVal(0);
        }
        // A null holder means the appearance was itself the image or held none, so the seal has no
        // form around its picture to repaint.
        ASSERT_TRUE(holder && image && image->isStream());
        Object* w = image->streamGetDict()->dictGet("Width");
        Object* h = image->streamGetDict()->dictGet("Height");
        ASSERT_TRUE(w->isInt() && h->isInt());
        // Three bytes of 0x80 per pixel give a flat mid gray of the image's size: a 40 by 30 image
        // gets 3600 bytes.
        const std::string bytes(static_cast<size_t>(w->getInt()) * h->getInt() * 3, '\x80');
        XRef* xref = d_->doc->getXRef();
        // The new flate stream is built on a dictionary taken from the old image and stored under
        // the same resource name, so the appearance draws the gray picture in place of the old
        // one.
        Object* dict = dictForNewBytes(xref, image->streamGetDict());
        Stream* stream =
            xref->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, streamFlate);
        ASSERT_NE(stream, nullptr);
        holder->dictSet(name.c_str(), Object::makeStream(nullptr, stream, true, xref));
    }

    // The edited five-page document that every helper without a doc argument works on.
    std::unique_ptr<test::EditedDoc> d_;
    // The test's own trust folder, passed explicitly to checks through the one-argument verdictOf.
    fs::path trust_;
};

TEST_F(SignerCheckTest, TheSignersCertificateIsJudgedByTheTrustStoreAndTheRecord) {
    // Only root and old go into the trust folder; stranger stays out, so certificates it issues
    // find no local issuer.
    const test::TestCa root("Root"), stranger("Stranger Root"), old("Old Root", -30, -1);
    test::writeFile(trust_ / "root.pem", root.certificatePem());
    test::writeFile(trust_ / "old.pem", old.certificatePem());
    struct Case {
        const char* key;
        const test::TestCa* ca;
        const char* unit;
        const char* user;
        bool revoke;
        // The user the seal's record is made to name instead of the key's.
        const char16_t* recordUser;
        SealSignerState expected;
        const char* reason;
    };
    // Each case makes its own key, seals and signs, then expects the signature to be valid while
    // the signer state and a fragment of its reason vary.
    const Case cases[] = {
        {"trusted", &root, "测试单位", "李雷", false, nullptr, SealSignerState::kTrusted,
         "chains to CN=Root, O=Quillon Test CAs"},
        {"self-signed", nullptr, "Test Unit", "Test User", false, nullptr,
         SealSignerState::kUntrusted, "no chain to a root of the trust store"},
        {"stranger", &stranger, "Test Unit", "Test User", false, nullptr,
         SealSignerState::kUntrusted, "unable to get local issuer certificate"},
        {"revoked", &root, "Test Unit", "Test User", true, nullptr, SealSignerState::kRevoked,
         "CN=Test User, O=Test Unit: certificate revoked"},
        {"expired", &old, "Test Unit", "Test User", false, nullptr, SealSignerState::kExpired,
         "CN=Old Root, O=Quillon Test CAs: certificate has expired"},
        {"mismatch", &root, "Test Unit", "Test User", false, u"王芳", SealSignerState::kMismatch,
         "certificate names CN=Test User, O=Test Unit; the seal's record says user 王芳, "
         "unit Test Unit"},
    };
    // Cases cycle through pages 1 to 5 with page % 5 + 1, so the sixth case goes back to page 1:
    // 1, 2, 3, 4, 5, 1.
    int page = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        useKey(c.key, c.ca, c.unit, c.user);
        Annot* seal = placeSeal(page, 150, 200);
        // The record's user is changed before signing, so the signature stays valid over the
        // edited record while the certificate still names the key's own user.
        if (c.recordUser) {
            ASSERT_TRUE(seals_->ReadSealInfo(d_->doc.get(), seal, true));
            {
                SealInfo edited = seals_->record();
                edited.UserName = WideToAnsi(c.recordUser);
                seals_->SetRecord(edited);
            }
            ASSERT_TRUE(seals_->WriteSealInfo(d_->doc.get(), seal));
        }
        ASSERT_EQ(sign(seal), 0);
        // The revocation list is written only after signing and removed at the end of each case,
        // so only the revoked case is judged with it.
        if (c.revoke)
            test::writeFile(trust_ / "root.crl", root.revocationList({certificateOf(c.key)}));
        // The subject the verdict should report, built from the key's user and unit, for example
        // CN=李雷, O=测试单位.
        const std::string name = std::string("CN=") + c.user + ", O=" + c.unit;

        const SignatureVerdict v = verdictOf(seal);
        EXPECT_EQ(v.signature, SealSignatureState::kValid) << joined(v.signatureReasons);
        EXPECT_EQ(v.signer, c.expected) << joined(v.signerReasons);
        EXPECT_EQ(v.signerName, name);
        EXPECT_TRUE(hasReason(v.signerReasons, c.reason)) << joined(v.signerReasons);

        // The same from the saved file: what the binding covers survives
        // writing and reading.
        const auto saved = d_->save(std::string(c.key) + ".pdf");
        auto again = test::openPdfDoc(saved);
        const SignatureVerdict r =
            verdictOf(again.get(), lastAnnot(again.get(), page), trust_.string());
        EXPECT_EQ(r.signature, SealSignatureState::kValid) << joined(r.signatureReasons);
        EXPECT_EQ(r.signer, c.expected) << joined(r.signerReasons);
        // Removing a file that is not there is harmless, so this runs for every case.
        fs::remove(trust_ / "root.crl");
        page = page % 5 + 1;
    }
}

// With an empty trust argument the check takes the folder from the trust setting if set, else from
// the configuration folder under temp_ / config / quillon / trust.
TEST_F(SignerCheckTest, TheTrustFolderComesFromTheSettingElseTheConfigurationFolder) {
    const test::TestCa root("Root");
    useKey("issued", &root);
    Annot* seal = placeSigned(1, 150, 200);
    const fs::path configured = temp_ / "config" / "quillon" / "trust";
    fs::create_directories(configured);
    test::writeFile(configured / "root.pem", root.certificatePem());
    // The setting is still unset here, so the root in the configuration folder makes the signer
    // trusted.
    EXPECT_EQ(verdictOf(d_->doc.get(), seal, "").signer, SealSignerState::kTrusted);
    ASSERT_TRUE(ResSetSetting(TSignature::kTrustFolderSetting, Utf8ToWide(trust_.string())));
    // Once the setting names the empty trust_ folder, the configuration folder is no longer
    // consulted and the signer becomes untrusted.
    EXPECT_EQ(verdictOf(d_->doc.get(), seal, "").signer, SealSignerState::kUntrusted);
    test::writeFile(trust_ / "root.pem", root.certificatePem());
    // The folder is read again at each check, so adding the root afterwards makes the signer
    // trusted again.
    EXPECT_EQ(verdictOf(d_->doc.get(), seal, "").signer, SealSignerState::kTrusted);
}

TEST_F(SignerCheckTest, ASignatureCopiedFromAnotherSealDoesNotHold) {
    Annot* first = placeSigned(1, 100, 100);
    Annot* second = placeSigned(1, 200, 300);
    // Both signature entries are copied, so second carries a signature that verifies but is bound
    // to first.
    for (const char* key : {"certSignMsg", "certSignMsg6"})
        setEntry(second, key, entry(first, key));
    const SignatureVerdict v = verdictOf(second);
    EXPECT_EQ(v.signature, SealSignatureState::kInvalid);
    EXPECT_EQ(v.signatureReasons,
              std::vector<std::string>{
                  "signature belongs to another seal or to the seal as it was elsewhere"});
    // A signature that does not hold leaves the signer unjudged.
    EXPECT_EQ(v.signer, SealSignerState::kNone);
    EXPECT_EQ(verdictOf(first).signature, SealSignatureState::kValid);
    // A seal that was never signed reports no signature rather than an invalid one.
    EXPECT_EQ(verdictOf(placeSeal(2, 100, 100)).signature, SealSignatureState::kNone);
}

TEST_F(SignerCheckTest, ASealChangedSinceSigningHoldsOnlyOnceSignedAgain) {
    PDFDoc* doc = d_->doc.get();
    struct Case {
        const char* what;
        std::function<void(Annot*)> change;
    };
    const Case cases[] = {
        {"moved",
         [](Annot* seal) {
             double x1, y1, x2, y2;
             seal->getRect(&x1, &y1, &x2, &y2);
             seal->setRect(x1 + 30, y1, x2 + 30, y2);
         }},
        {"picture changed", [&](Annot* seal) { repaint(seal); }},
        {"record names another seal",
         [&](Annot* seal) {
             ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
             {
                 SealInfo edited = seals_->record();
                 // Renaming the key seal in the record makes the signed binding name a different
                 // seal.
                 edited.KeyName = "Contract";
                 seals_->SetRecord(edited);
             }
             ASSERT_TRUE(seals_->WriteSealInfo(doc, seal));
         }},
    };
    int page = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // page++ puts each case on its own page: 1, 2, 3.
        Annot* seal = placeSigned(page++, 100, 100);
        c.change(seal);
        const SignatureVerdict changed = verdictOf(seal);
        EXPECT_EQ(changed.signature, SealSignatureState::kInvalid);
        EXPECT_TRUE(hasReason(changed.signatureReasons, "belongs to another seal"))
            << joined(changed.signatureReasons);
        // Signing again as the seal code does for a seal it moves.
        for (const char* key : {"certSignMsg", "certContext", "certSignMsg6"})
            seal->getDict()->dictRemove(key);
        ASSERT_EQ(sign(seal), 0);
        EXPECT_EQ(verdictOf(seal).signature, SealSignatureState::kValid);
    }
}

// Signatures made with the key's certificate outside the seal code: the
// older identifier, identifiers of other seals, other texts, broken bytes.
TEST_F(SignerCheckTest, WhatASignatureSignsDecidesWhetherItHolds) {
    Annot* seal = placeSigned(1, 100, 100);
    ASSERT_TRUE(seals_->ReadSealInfo(d_->doc.get(), seal, true));
    const SealInfo record = seals_->record();
    const std::string older = TSignature::SealContentIdentifier(record);
    const std::string binding = TSignature::SealBinding(seal, record);
    // rfind at position 0 tests for a prefix: the binding must begin with the header line.
    ASSERT_EQ(binding.rfind(std::string(TSignature::kSealBindingHeader) + "\n", 0), 0u);
    SealInfo elsewhere = record;
    // A record with the next sealIndex yields identifiers and bindings that belong to another
    // seal.
    elsewhere.sealIndex += 1;
    struct Case {
        const char* what;
        std::string identifier;
        std::string text;
        bool corrupt;
        SealSignatureState expected;
        const char* reason;  // the one reason, or none
    };
    const Case cases[] = {
        {"the binding", binding, record.strMd5, false, SealSignatureState::kValid, nullptr},
        {"the older identifier", older, record.strMd5, false, SealSignatureState::kValid,
         "bound by the older identifier only"},
        {"another seal's older identifier", TSignature::SealContentIdentifier(elsewhere),
         record.strMd5, false, SealSignatureState::kInvalid, "belongs to another seal"},
        {"another seal's binding", TSignature::SealBinding(seal, elsewhere), record.strMd5, false,
         SealSignatureState::kInvalid, "belongs to another seal"},
        {"no identifier", "", record.strMd5, false, SealSignatureState::kInvalid,
         "signature is bound to no seal"},
        {"another text", binding, std::string(40, '0'), false, SealSignatureState::kInvalid,
         "signed text is not the seal's fingerprint"},
        {"broken bytes", binding, record.strMd5, true, SealSignatureState::kInvalid,
         "signature does not verify"},
    };
    // Signs outside the seal object with the certificate in temp_ / key opened by the seal pin, so
    // each case controls the identifier and the signed text directly.
    OpenSslCertificateComponent component((temp_ / "key").string(), std::string());
    component.SetPin(test::kSealPin);
    ASSERT_TRUE(component.OpenCertificate());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The identifier is embedded in the signed message; the text is the record's strMd5 except
        // in the case signing forty zeros.
        component.SetContentIdentifier(c.identifier);
        ASSERT_TRUE(component.Sign(c.text));
        std::string message = component.SignedMessage();
        if (c.corrupt)
            message[message.size() - 3] = static_cast<char>(message[message.size() - 3] ^ 1);
        // Only certSignMsg is replaced, so the seal's other entries stay as placeSigned wrote
        // them.
        setEntry(seal, "certSignMsg", message);
        const SignatureVerdict v = verdictOf(seal);
        EXPECT_EQ(v.signature, c.expected);
        // A case with a reason expects exactly one reason; a case without one expects none, which
        // holds only for the binding.
        if (c.reason) {
            EXPECT_EQ(v.signatureReasons.size(), 1u) << joined(v.signatureReasons);
            EXPECT_TRUE(hasReason(v.signatureReasons, c.reason)) << joined(v.signatureReasons);
        } else {
            EXPECT_TRUE(v.signatureReasons.empty()) << joined(v.signatureReasons);
        }
        // The seal object's own check agrees.
        EXPECT_EQ(seals_->CheckDigitalSign(d_->doc.get(), seal, nullptr),
                  c.expected == SealSignatureState::kValid ? TSignature::kDigitalSignGood
                                                           : TSignature::kDigitalSignBad);
    }
}

// The binding as the saved file holds the seal: its picture digest is that
// of the image's data as qpdf decodes it.
TEST_F(SignerCheckTest, TheBindingDigestsThePictureAsStored) {
    // A Chinese unit and user check that the binding carries them as UTF-8 text.
    useKey("named", nullptr, "测试单位", "李雷");
    placeSigned(1, 100, 100);
    const auto saved = d_->save("bound.pdf");
    auto again = test::openPdfDoc(saved);
    Annot* seal = lastAnnot(again.get(), 1);
    ASSERT_TRUE(seals_->ReadSealInfo(again.get(), seal, true));
    const std::string binding = TSignature::SealBinding(seal, seals_->record());
    Object* form = seal->getAppearance();
    ASSERT_TRUE(form && form->isStream());
    Object* icon =
        form->streamGetDict()->dictGet("Resources")->dictGet("XObject")->dictGetNF("Icon");
    ASSERT_TRUE(icon && icon->isRef());
    // The file path goes in as $0 rather than being spliced into the command string; qpdf's
    // decoded stream data is piped through sha256sum, whose first 64 characters are the hex
    // digest.
    const test::CommandResult qpdf =
        test::runCommand({"sh", "-c",
                          "qpdf --show-object=" + std::to_string(icon->getRefNum()) +
                              " --filtered-stream-data \"$0\" | sha256sum",
                          saved.string()});
    ASSERT_EQ(qpdf.exitCode, 0) << qpdf.err;
    // The picture line must match the digest of the decoded image data exactly, between newlines.
    EXPECT_NE(binding.find("\npicture=" + qpdf.out.substr(0, 64) + "\n"), std::string::npos)
        << binding;
    // Unit, user and key name appear as consecutive lines in that order.
    EXPECT_NE(binding.find("\nunit=测试单位\nuser=李雷\nkey-name=Official\n"), std::string::npos)
        << binding;
}

}  // namespace
}  // namespace quillon
