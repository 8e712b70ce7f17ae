// Digital signatures of seals: the certificate on the user's key signs the
// seal's fingerprint texts as CMS messages stored in the seal annotation
// with the signer's certificate; verifying hands them back to the
// certificate component, which holds the signature to that stored
// certificate and to the seal it was made for.

#include <cstdio>
#include <ctime>
#include <string>

#include "core/base/GString.h"
#include "core/base/StringUtil.h"
#include "core/pdf/Object.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "seals/SealPlacing.h"
#include "seals/SealTexts.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

constexpr const char* kSignatureKey = "certSignMsg";
constexpr const char* kSignature6Key = "certSignMsg6";
constexpr const char* kCertificateKey = "certContext";

// "YYYY-MM-DD HH:MM:SS" in UTC as seconds since 1970; false when the text is
// not such a time.
bool utcSeconds(const std::string& text, std::time_t* out) {
    std::tm tm{};
    int year = 0, month = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        return false;
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    *out = timegm(&tm);
    return true;
}

// Fingerprint texts are compared without regard to letter case.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && compareNoCase(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::string TSignature::SealObjectBytes(Object* value) {
    std::string bytes;
    if (!value) return bytes;
    if (value->isString() && value->getString()) {
        const GString* s = value->getString();
        if (s->getLength() > 0 && static_cast<size_t>(s->getLength()) <= kMaxSignatureBytes)
            bytes.assign(s->getCString(), static_cast<size_t>(s->getLength()));
        return bytes;
    }
    if (!value->isStream()) return bytes;
    value->streamReset();
    // Never beyond what a signature or certificate can be: the stream's
    // length comes from the file.
    for (int c; (c = value->streamGetChar()) != -1;) {
        if (bytes.size() >= kMaxSignatureBytes) return {};
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

std::string TSignature::SealContentIdentifier(const SealInfo& record) {
    // What tells this seal from every other one, its twin of the same key
    // placed in the same second on another page included.
    return "seal:" + std::to_string(record.sealIndex) + ":" + record.KeySerial + ":" +
           record.SealSerial + ":" + record.CreateTime;
}

int TSignature::DigitalSign(PDFDoc* document, Annot* annotation, const std::u16string* pin) {
    if (!document || !annotation || !keys_.ready()) return kTextNoSealModule;
    std::unique_ptr<CertificateComponent> component = CreateCertificateComponent();
    if (!component) return kTextNoSealModule;
    component->SetProviderName(WideToUtf8(options_.CSPName));
    if (!ReadSealInfo(document, annotation, true)) return -1;
    if (FSealInfo.bCertSign) return kTextAlreadySigned;
    if (!IsSameKey()) return kTextOtherKey;
    if (!FSealInfo.bEffect) return kTextInvalidSeal;
    if (pin) component->SetPin(WideToUtf8(*pin));

    if (!component->OpenCertificate()) return kTextSignDataFailed;
    const std::string certificate = component->Certificate();
    if (certificate.empty() || !component->UseCertificate(certificate)) return kTextSignDataFailed;
    CertificateSummary summary;
    std::time_t notBefore = 0, notAfter = 0;
    if (!component->Describe(certificate, &summary) || !utcSeconds(summary.notBefore, &notBefore) ||
        !utcSeconds(summary.notAfter, &notAfter))
        return kTextSignDataFailed;
    const std::time_t now = std::time(nullptr);
    if (now > notAfter || now < notBefore) return kTextCertificateTime;

    component->SetContentIdentifier(SealContentIdentifier(FSealInfo));
    if (FSealInfo.strMd5.empty() || !component->Sign(FSealInfo.strMd5)) return kTextSignDataFailed;
    const std::string signature = component->SignedMessage();
    std::string signature6;
    if (!FSealInfo.strMd6.empty() && component->Sign(FSealInfo.strMd6))
        signature6 = component->SignedMessage();

    // Everything is made before anything is written: a failure above leaves
    // the annotation as it was.
    Annot* holder = SealOf(annotation);
    Object* dict = holder->getDict();
    XRef* xref = document->getXRef();
    const int modCount = document->getModCount();
    auto store = [&](const char* key, const std::string& bytes) {
        Object* stream = SealTextStream(xref, bytes);
        return stream && dict->dictSet(key, stream) != nullptr;
    };
    if (!store(kSignatureKey, signature) || !store(kCertificateKey, certificate))
        return kTextSignDataFailed;
    if (!signature6.empty()) store(kSignature6Key, signature6);
    FSealInfo.bCertSign = 1;
    WriteSealInfo(document, holder);
    RekeyFingerprintCache(document, modCount);
    return 0;
}

int TSignature::SignPlacedSeal(PDFDoc* document, Annot* annotation) {
    // Signing reads the seal back into the current record; the record of
    // the seal being placed stays current for the next position of a series.
    const SealInfo placing = FSealInfo;
    const int result = DigitalSign(document, annotation, &FPassword);
    FSealInfo = placing;
    return result;
}

int TSignature::CertificateSign(PDFDoc* document, int index, const std::u16string& pin) {
    GetSealCount(document);
    if (index < 0 || static_cast<size_t>(index) >= FSealList.size()) return kTextNoSuchSeal;
    Annot* annotation = SealListAnnot(document, static_cast<size_t>(index));
    if (!annotation || !IsSealAnnot(annotation)) return -1;
    return DigitalSign(document, annotation, &pin);
}

int TSignature::DigitalSignAndReport(PDFDoc* document, Annot* annotation) {
    if (!IsSealAnnot(annotation)) return -1;
    const int result = DigitalSign(document, annotation, nullptr);
    if (FViewer) FViewer->ShowMessage(result == 0 ? kTextSigned : result, true, false);
    return 0;
}

int TSignature::CheckDigitalSign(PDFDoc* document, Annot* annotation, std::string* certificate) {
    if (certificate) certificate->clear();
    if (!document || !annotation || !keys_.ready()) return kDigitalSignNone;
    if (!ReadSealInfo(document, annotation, true) || !FSealInfo.bCertSign) return kDigitalSignNone;
    Object* dict = SealOf(annotation)->getDict();
    ObjSlot cert, message;
    dict->dictGet(kCertificateKey, cert.out());
    dict->dictGet(kSignatureKey, message.out());
    std::string expected;
    if (message->isStream() || message->isString()) {
        expected = Fingerprint(document, FSealInfo.proVersion, FSealInfo.IDS, annotation);
    } else {
        dict->dictGet(kSignature6Key, message.out());
        expected = FingerprintV6(document);
    }
    const bool certUsable = cert->isStream() || cert->isString();
    if (!certUsable || !(message->isStream() || message->isString())) return kDigitalSignUnloadable;
    const std::string certBytes = SealObjectBytes(cert.get());
    const std::string messageBytes = SealObjectBytes(message.get());
    if (certificate) *certificate = certBytes;

    std::unique_ptr<CertificateComponent> component = CreateCertificateComponent();
    if (!component) return kDigitalSignModuleFailed;
    component->SetProviderName(WideToUtf8(options_.CSPName));
    // The signature must be this seal's, made with the stored certificate.
    if (!component->UseCertificate(certBytes)) return kDigitalSignModuleFailed;
    component->SetContentIdentifier(SealContentIdentifier(FSealInfo));
    std::string signedText;
    if (!component->Verify(messageBytes, &signedText)) return kDigitalSignBad;
    bool good = !expected.empty() && sameText(expected, signedText);
    if (!good && FSealInfo.proVersion == 7 && !FSealInfo.strMd5.empty())
        good = sameText(signedText, Fingerprint(document, -7, {}, nullptr));
    return good ? kDigitalSignGood : kDigitalSignBad;
}

int TSignature::VerifyDigitalSign(PDFDoc* document, Annot* annotation) {
    std::string certificate;
    const int verdict = CheckDigitalSign(document, annotation, &certificate);
    if (verdict == kDigitalSignNone) return -1;
    if (verdict == kDigitalSignUnloadable) {
        if (FViewer) FViewer->ShowMessage(kTextSignatureUnloadable, true, false);
        return 0;
    }
    std::unique_ptr<CertificateComponent> component = CreateCertificateComponent();
    if (verdict == kDigitalSignModuleFailed || !component ||
        !component->LoadCertificateForCheck(certificate)) {
        if (FViewer) FViewer->ShowMessage(kTextSignModuleFailed, true, false);
        return 0;
    }
    component->SetProviderName(WideToUtf8(options_.CSPName));
    component->UseCertificate(certificate);
    if (Presenter)
        Presenter->RunCertCheckDialog(*component, verdict == kDigitalSignGood, certificate);
    return 0;
}

int TSignature::ViewCertificate(PDFDoc* document, Annot* annotation) {
    if (!document || !annotation || !keys_.ready()) return -1;
    if (!ReadSealInfo(document, annotation, true) || !FSealInfo.bCertSign) return -1;
    ObjSlot cert;
    SealOf(annotation)->getDict()->dictGet(kCertificateKey, cert.out());
    if (!cert->isStream() && !cert->isString()) {
        if (FViewer) FViewer->ShowMessage(kTextSignatureUnloadable, true, false);
        return 0;
    }
    const std::string certificate = SealObjectBytes(cert.get());
    std::unique_ptr<CertificateComponent> component = CreateCertificateComponent();
    if (!component || !component->LoadCertificateForCheck(certificate)) {
        if (FViewer) FViewer->ShowMessage(kTextSignModuleFailed, true, false);
        return 0;
    }
    component->SetProviderName(WideToUtf8(options_.CSPName));
    if (Presenter) Presenter->ShowCertificate(*component, certificate);
    return 0;
}

}  // namespace quillon
