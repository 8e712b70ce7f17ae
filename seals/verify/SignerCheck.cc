/*
 * Turns one seal's signature check into a verdict with two separate answers: whether the signature
 * holds, and who signed. checkSealSignature gets the raw check from the seal object and reads the
 * certificate's names. judgeSignature then sets the signature state and its reasons. Only when the
 * signature is valid does it ask the trust store for the chain and compare the certificate's names
 * with the record's unit and user.
 */
#include "seals/verify/SignerCheck.h"

#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/sealkit/CmsSignatureCheck.h"
#include "platform/sealkit/TrustStore.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// Builds "label=value" items joined by ", ": for label CN and values {A, B} this gives "CN=A,
// CN=B". An empty list gives "no CN".
std::string joined(const char* label, const std::vector<std::string>& values) {
    if (values.empty()) return std::string("no ") + label;
    std::string text;
    for (const std::string& v : values) {
        if (!text.empty()) text += ", ";
        text += label;
        text += '=';
        text += v;
    }
    return text;
}

// The signature's part of the verdict.
void judgeSignature(const TSignature::SealSignatureCheck& check, SignatureVerdict* verdict) {
    using Binding = TSignature::SignatureBinding;
    std::vector<std::string>& reasons = verdict->signatureReasons;
    // Only kDigitalSignGood gives kValid; every other state gives kInvalid, and the steps below
    // add the reasons.
    verdict->signature = check.state == TSignature::kDigitalSignGood ? SealSignatureState::kValid
                                                                     : SealSignatureState::kInvalid;
    // A signature or certificate that cannot be loaded or decoded leaves nothing to verify, so its
    // one reason is the only one.
    switch (check.state) {
        case TSignature::kDigitalSignUnloadable:
            reasons.push_back("signature or certificate cannot be loaded");
            return;
        case TSignature::kDigitalSignModuleFailed:
            reasons.push_back("the stored certificate does not decode");
            return;
        default:
            break;
    }
    // When the signature does not verify, neither the fingerprint nor the binding is reported.
    if (!check.verifies) {
        reasons.push_back("signature does not verify");
        return;
    }
    if (!check.signsFingerprint) reasons.push_back("signed text is not the seal's fingerprint");
    // Each binding other than kThisSeal adds exactly one reason.
    switch (check.binding) {
        case Binding::kThisSeal:
            break;
        case Binding::kOlderIdentifier:
            reasons.push_back(
                "bound by the older identifier only (seal number, key serial, seal serial and "
                "time): the names, protected pages, place and picture are not signed");
            break;
        case Binding::kOtherSeal:
            reasons.push_back(
                "signature belongs to another seal or to the seal as it was elsewhere");
            break;
        case Binding::kNone:
            reasons.push_back("signature is bound to no seal");
            break;
    }
}

}  // namespace

SignatureVerdict checkSealSignature(PDFDoc* document, Annot* seal, const SealInfo& record,
                                    TSignature& seals, const std::string& trustFolder) {
    SignatureVerdict verdict;
    // A record without the certificate-sign flag gets the default-constructed verdict.
    if (!record.bCertSign) return verdict;
    const TSignature::SealSignatureCheck check = seals.CheckSealSignature(document, seal, record);
    // The same default verdict is returned when the check finds no signature at all.
    if (check.state == TSignature::kDigitalSignNone) return verdict;
    CertificateNames names;
    // The names are read before judging, so the signer's name is reported even under a failing
    // signature. If they cannot be read, named stays false and a valid signature ends as
    // kMismatch.
    const bool named = TrustStore::subjectNames(check.certificate, &names);
    if (named) verdict.signerName = names.subject;
    verdict.signedDrawing = check.signedDrawing;
    verdict.signedActions = check.signedActions;
    judgeSignature(check, &verdict);
    // A signer is answered for only under a signature that holds.
    if (verdict.signature != SealSignatureState::kValid) return verdict;

    const TrustStore store(trustFolder.empty() ? TSignature::TrustFolder() : trustFolder);
    // The certificates carried in the signature's message go to the chain check along with the
    // signer's certificate.
    const ChainAnswer chain =
        store.check(check.certificate, CmsSignatureCheck::carriedCertificates(check.message));
    // Each of the four chain states sets this reason. It is kept aside so that it is pushed after
    // any name-mismatch reason.
    std::string chainReason;
    switch (chain.state) {
        case ChainState::kTrusted:
            verdict.signer = SealSignerState::kTrusted;
            chainReason = "chains to " + chain.subject;
            break;
        case ChainState::kUntrusted:
            verdict.signer = SealSignerState::kUntrusted;
            chainReason = "no chain to a root of the trust store (" + chain.reason +
                          (chain.subject.empty() ? ")" : ": " + chain.subject + ")");
            break;
        case ChainState::kExpired:
            verdict.signer = SealSignerState::kExpired;
            chainReason = chain.subject + ": " + chain.reason;
            break;
        case ChainState::kRevoked:
            verdict.signer = SealSignerState::kRevoked;
            chainReason = chain.subject + ": " + chain.reason;
            break;
    }

    // The record's texts are in the system code page; the certificate's are
    // UTF-8. Exactly one common name and one organisation must name them.
    const std::string unit = WideToUtf8(AnsiToWide(record.CompName));
    const std::string user = WideToUtf8(AnsiToWide(record.UserName));
    const bool matches = named && names.commonNames.size() == 1 &&
                         names.organizations.size() == 1 && names.commonNames[0] == user &&
                         names.organizations[0] == unit;
    // A mismatch replaces the chain's state, even kTrusted. For example, a certificate with CN=A,
    // O=X against record user A, unit Y gives kMismatch with "certificate names CN=A, O=X; the
    // seal's record says user A, unit Y".
    if (!matches) {
        verdict.signer = SealSignerState::kMismatch;
        verdict.signerReasons.push_back("certificate names " + joined("CN", names.commonNames) +
                                        ", " + joined("O", names.organizations) +
                                        "; the seal's record says user " + user + ", unit " + unit);
    }
    // The chain's reason always comes last, whether or not the names match.
    verdict.signerReasons.push_back(chainReason);
    return verdict;
}

}  // namespace quillon
