// The seal object's fingerprints: the fingerprint code's answers, and its
// cache kept for the seal object's documents (the viewer busy meanwhile).

#include "seals/TSignature.h"

namespace quillon {

// Forwards the seal object's fingerprint requests. The document-and-annotation fingerprint, the
// page fingerprints and the page digest list go through the fingerprints_ member. The numbered
// versions and the protected-area text call the namespace's free functions directly, without that
// member.
std::string TSignature::Fingerprint(PDFDoc* document, int version, const std::string& ids,
                                    Annot* annotation) {
    return fingerprints_.Fingerprint(document, version, ids, annotation);
}

std::string TSignature::PageFingerprints(PDFDoc* document, Annot* annotation,
                                         const std::string& ids) {
    return fingerprints_.PageFingerprints(document, annotation, ids);
}

const std::vector<PageDigest>& TSignature::PageDigestList(PDFDoc* document) {
    return fingerprints_.PageDigestList(document);
}

// The numbered versions here never pass through fingerprints_, so nothing they compute enters its
// cache.
std::string TSignature::FingerprintV3(PDFDoc* document) {
    return quillon::FingerprintV3(document);
}

std::string TSignature::FingerprintV5(PDFDoc* document) {
    return quillon::FingerprintV5(document);
}

std::string TSignature::FingerprintV6(PDFDoc* document) {
    return quillon::FingerprintV6(document);
}

std::string TSignature::FingerprintV7(PDFDoc* document, int layout) {
    return quillon::FingerprintV7(document, layout);
}

std::string TSignature::FingerprintV8(PDFDoc* document) {
    return quillon::FingerprintV8(document);
}

// StoreDrawingDigests reads the modification count before adding its stream and passes it here
// afterwards, giving fingerprints_ the document and its count from before the edit.
void TSignature::RekeyFingerprintCache(PDFDoc* document, int oldModCount) {
    fingerprints_.Rekey(document, oldModCount);
}

std::u16string TSignature::ProtectAreaText(PDFDoc* document, const SealInfo& record) {
    return quillon::ProtectAreaText(document, record);
}

}  // namespace quillon
