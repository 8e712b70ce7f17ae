// Digital signatures of seals: the certificate on the user's key signs the
// seal's fingerprint texts as CMS messages stored in the seal annotation
// with the signer's certificate, each carrying the seal's binding (who
// placed it with which key and seal, when, what it protects, where it lies
// and how it looks) as a signed attribute; verifying hands them back to the
// certificate component, which holds the signature to that stored
// certificate, and holds the signed binding to the seal as it is now.

#include <charconv>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "core/base/GString.h"
#include "core/base/StringUtil.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/sealkit/Sha256Digest.h"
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

// A form nested deeper than this is not a seal's appearance.
constexpr int kMaxFormDepth = 16;
// The decoded picture bytes a binding digests at most: a seal picture of the
// largest size, with its mask, fits.
constexpr size_t kMaxPictureBytes = size_t{64} * 1024 * 1024;
// Protected-page lists longer than this are bound by their digest.
constexpr size_t kMaxBoundIdsText = 1024;

// A stream's stored bytes (after decryption, before any filter), at most
// max; false beyond that or when they cannot be read.
bool storedBytes(Object* obj, size_t max, std::string* out) {
    out->clear();
    Stream* s = obj->getStream();
    Stream* from = s ? s->getUndecodedStream() : nullptr;
    if (!from) return false;
    Stream* c = from->copy(nullptr);
    Retained<Stream> data(c ? c : from);
    data->reset();
    char block[16384];
    for (int n; (n = data->readBlock(block, static_cast<int>(sizeof block))) > 0;) {
        if (static_cast<size_t>(n) > max - out->size()) return false;
        out->append(block, static_cast<size_t>(n));
    }
    return true;
}

// Whether a stream's only filter is FlateDecode without a predictor.
bool plainFlate(Object* dict) {
    Object* filter = dict->dictGet("Filter");
    if (filter->isArray()) {
        if (filter->arrayLength() != 1) return false;
        filter = filter->arrayGet(0);
    }
    if (!filter->isNameNamed("FlateDecode")) return false;
    Object* parms = dict->dictGet("DecodeParms");
    if (parms->isArray()) parms = parms->arrayLength() == 1 ? parms->arrayGet(0) : parms;
    if (parms->isNull()) return true;
    Object* predictor = parms->isDict() ? parms->dictGet("Predictor") : nullptr;
    return predictor && (predictor->isNull() || (predictor->isInt() && predictor->getInt() <= 1));
}

// An image's bytes into the digest: unfiltered ones as they are, plain
// Flate ones inflated here, whole or not at all (so that the binding never
// rests on how a reader takes damaged data), any others as stored. False
// beyond the budget or for Flate data that does not inflate.
bool digestImage(Object* image, Sha256Digest* digest, size_t* budget) {
    std::string stored;
    if (!storedBytes(image, *budget, &stored)) return false;
    Object* dict = image->streamGetDict();
    if (plainFlate(dict)) return digest->updateInflated(stored, budget);
    *budget -= stored.size();
    return digest->update(stored);
}

// Every image under an appearance stream, in the order the forms'
// XObject resources list them, each followed by its soft mask. images counts
// them.
bool digestPictures(Object* stream, int depth, std::set<Object*>* seen, Sha256Digest* digest,
                    size_t* budget, int* images) {
    if (!stream || !stream->isStream()) return true;
    if (depth > kMaxFormDepth || !seen->insert(stream).second) return true;
    Object* dict = stream->streamGetDict();
    if (!dict || !dict->isDict()) return true;
    if (dict->dictGet("Subtype")->isNameNamed("Image")) {
        ++*images;
        if (!digestImage(stream, digest, budget)) return false;
        Object* mask = dict->dictGet("SMask");
        return !mask->isStream() || digestImage(mask, digest, budget);
    }
    Object* xobjects = dict->dictGet("Resources")->dictGet("XObject");
    if (!xobjects->isDict()) return true;
    for (int i = 0; i < xobjects->dictLength(); ++i) {
        if (!digestPictures(xobjects->dictGetVal(i), depth + 1, seen, digest, budget, images))
            return false;
    }
    return true;
}

// The SHA-256 digest of the seal's picture as hexadecimal; "none" when its
// appearance shows no image, empty when the picture cannot be read.
std::string pictureDigest(Annot* seal) {
    Sha256Digest digest;
    std::set<Object*> seen;
    size_t budget = kMaxPictureBytes;
    int images = 0;
    if (!digestPictures(seal->getAppearance(), 0, &seen, &digest, &budget, &images)) return {};
    const std::string hex = digest.finishHex();
    if (hex.empty()) return {};
    return images > 0 ? hex : "none";
}

// A record text for the binding: the system code page as UTF-8, with '%',
// control characters and DEL written as %XX so that every field stays one
// line.
std::string bindingText(const std::string& ansi) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (char c : WideToUtf8(AnsiToWide(ansi))) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// A rectangle side in hundredths of a point: what a saved file keeps of it
// (ten decimals) rounds to the same text.
std::string coordinate(double value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0");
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

std::string TSignature::SealBinding(Annot* annotation, const SealInfo& record) {
    Annot* seal = SealOf(annotation);
    if (!seal) return {};
    const std::string picture = pictureDigest(seal);
    if (picture.empty()) return {};
    std::string pages = bindingText(record.IDS);
    if (pages.size() > kMaxBoundIdsText) {
        Sha256Digest digest;
        digest.update(record.IDS);
        pages = "sha256:" + digest.finishHex();
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    seal->getRect(&x1, &y1, &x2, &y2);
    // The seal's number still tells it from its twin of the same key placed
    // in the same second, at the same place of another page.
    std::string text = std::string(kSealBindingHeader) + "\n";
    auto line = [&text](const char* name, const std::string& value) {
        text += name;
        text += '=';
        text += value;
        text += '\n';
    };
    line("index", std::to_string(record.sealIndex));
    line("unit", bindingText(record.CompName));
    line("user", bindingText(record.UserName));
    line("key-name", bindingText(record.KeyName));
    line("key-serial", bindingText(record.KeySerial));
    line("seal-serial", bindingText(record.SealSerial));
    line("time", bindingText(record.CreateTime));
    line("pages", pages);
    line("protect", std::to_string(record.bProtectDoc));
    line("version", std::to_string(record.proVersion));
    line("rect",
         coordinate(x1) + " " + coordinate(y1) + " " + coordinate(x2) + " " + coordinate(y2));
    line("picture", picture);
    return text;
}

std::string TSignature::SealDrawingBinding(Annot* annotation, const SealInfo& record,
                                           const SealDrawingDigests& digests) {
    const std::string binding = SealBinding(annotation, record);
    const std::string header = std::string(kSealBindingHeader) + "\n";
    if (binding.compare(0, header.size(), header) != 0 || !digests.ok()) return {};
    return std::string(kSealDrawingBindingHeader) + "\n" + binding.substr(header.size()) +
           "drawing=" + digests.drawing + "\n" + "actions=" + digests.actions + "\n";
}

std::string TSignature::TrustFolder() {
    const std::u16string configured = ResGetSetting(kTrustFolderSetting, u"");
    if (!configured.empty()) return WideToUtf8(configured);
    const std::string config = configFolder();
    return config.empty() ? std::string() : config + "/trust";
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

    Annot* holder = SealOf(annotation);
    // The signature binds what the protected pages draw as well: bytes
    // edited in place leave no revision for the check to compare with.
    const std::string binding =
        SealDrawingBinding(holder, FSealInfo, DrawingDigests(document, holder, FSealInfo));
    if (binding.empty()) return kTextSignDataFailed;
    component->SetContentIdentifier(binding);
    if (FSealInfo.strMd5.empty() || !component->Sign(FSealInfo.strMd5)) return kTextSignDataFailed;
    const std::string signature = component->SignedMessage();
    std::string signature6;
    if (!FSealInfo.strMd6.empty() && component->Sign(FSealInfo.strMd6))
        signature6 = component->SignedMessage();

    // Everything is made before anything is written: a failure above leaves
    // the annotation as it was.
    Object* dict = holder->getDict();
    XRef* xref = document->getXRef();
    const int modCount = document->getModCount();
    auto store = [&](const char* key, const std::string& bytes) {
        Object* stream = SealTextStream(xref, bytes);
        return stream && dict->dictSet(key, stream) != nullptr;
    };
    if (!store(kSignatureKey, signature) || !store(kCertificateKey, certificate))
        return kTextSignDataFailed;
    // A signature of an earlier fingerprint text must not stay beside the
    // new ones.
    if (signature6.empty() || !store(kSignature6Key, signature6)) dict->dictRemove(kSignature6Key);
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

int TSignature::DigitalSignAndReport(PDFDoc* document, Annot* annotation,
                                     const std::u16string& pin) {
    if (!IsSealAnnot(annotation)) return -1;
    // The PIN check is against the key of the seal's own record.
    int result = !keys_.ready()                              ? kTextNoSealModule
                 : !ReadSealInfo(document, annotation, true) ? kTextLoadSealInfoFailed
                                                             : VerifyPin(pin, true, false);
    if (result == 0) result = DigitalSign(document, annotation, &pin);
    if (FViewer) FViewer->ShowMessage(result == 0 ? kTextSigned : result, true, false);
    return 0;
}

int TSignature::CheckDigitalSign(PDFDoc* document, Annot* annotation, std::string* certificate) {
    if (certificate) certificate->clear();
    if (!document || !annotation || !keys_.ready()) return kDigitalSignNone;
    if (!ReadSealInfo(document, annotation, true) || !FSealInfo.bCertSign) return kDigitalSignNone;
    const SealSignatureCheck check = CheckSealSignature(document, annotation, FSealInfo);
    if (certificate) *certificate = check.certificate;
    return check.state;
}

TSignature::SealSignatureCheck TSignature::CheckSealSignature(PDFDoc* document, Annot* annotation,
                                                              const SealInfo& record) {
    SealSignatureCheck check;
    Annot* seal = SealOf(annotation);
    if (!document || !seal || !record.bCertSign) return check;
    Object* dict = seal->getDict();
    ObjSlot cert, message;
    dict->dictGet(kCertificateKey, cert.out());
    dict->dictGet(kSignatureKey, message.out());
    std::string expected;
    if (message->isStream() || message->isString()) {
        expected = Fingerprint(document, record.proVersion, record.IDS, annotation);
    } else {
        dict->dictGet(kSignature6Key, message.out());
        expected = FingerprintV6(document);
    }
    check.state = kDigitalSignUnloadable;
    const bool certUsable = cert->isStream() || cert->isString();
    if (!certUsable || !(message->isStream() || message->isString())) return check;
    check.certificate = SealObjectBytes(cert.get());
    check.message = SealObjectBytes(message.get());

    check.state = kDigitalSignModuleFailed;
    std::unique_ptr<CertificateComponent> component = CreateCertificateComponent();
    if (!component) return check;
    component->SetProviderName(WideToUtf8(options_.CSPName));
    // The signature must be made with the stored certificate; what it is
    // bound to is read from it and judged here.
    if (!component->UseCertificate(check.certificate)) return check;
    component->SetContentIdentifier({});
    check.state = kDigitalSignBad;
    std::string signedText;
    if (!component->Verify(check.message, &signedText)) return check;
    check.verifies = true;
    check.signsFingerprint = !expected.empty() && sameText(expected, signedText);
    if (!check.signsFingerprint && record.proVersion == 7 && !record.strMd5.empty())
        check.signsFingerprint = sameText(signedText, Fingerprint(document, -7, {}, nullptr));

    std::string bound = component->SignedContentIdentifier();
    const std::string header = std::string(kSealBindingHeader) + "\n";
    const std::string drawingHeader = std::string(kSealDrawingBindingHeader) + "\n";
    if (bound.compare(0, drawingHeader.size(), drawingHeader) == 0) {
        // SealBinding's lines, then the two digests as the last two lines:
        // the lines are compared as SealBinding makes them, the digests are
        // handed to the integrity check.
        const size_t actions = bound.rfind("\nactions=");
        const size_t drawing =
            actions == std::string::npos ? actions : bound.rfind("\ndrawing=", actions);
        if (drawing != std::string::npos && bound.back() == '\n') {
            check.signedDrawing = bound.substr(drawing + 9, actions - drawing - 9);
            check.signedActions = bound.substr(actions + 9, bound.size() - actions - 10);
            bound = header + bound.substr(drawingHeader.size(), drawing + 1 - drawingHeader.size());
        } else {
            bound = "?";
        }
        const bool digits = [&] {
            for (const std::string* d : {&check.signedDrawing, &check.signedActions})
                if (d->size() != 64 ||
                    d->find_first_not_of("0123456789abcdef") != std::string::npos)
                    return false;
            return true;
        }();
        if (!digits) {
            check.signedDrawing.clear();
            check.signedActions.clear();
            bound = "?";
        }
    }
    if (bound.empty()) {
        check.binding = SignatureBinding::kNone;
    } else if (bound.compare(0, header.size(), header) == 0) {
        const std::string binding = SealBinding(seal, record);
        check.binding = !binding.empty() && bound == binding ? SignatureBinding::kThisSeal
                                                             : SignatureBinding::kOtherSeal;
    } else if (bound == SealContentIdentifier(record)) {
        check.binding = SignatureBinding::kOlderIdentifier;
    } else {
        check.binding = SignatureBinding::kOtherSeal;
    }
    if (check.binding != SignatureBinding::kThisSeal) {
        check.signedDrawing.clear();
        check.signedActions.clear();
    }
    const bool ours = check.binding == SignatureBinding::kThisSeal ||
                      check.binding == SignatureBinding::kOlderIdentifier;
    if (check.signsFingerprint && ours) check.state = kDigitalSignGood;
    return check;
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
