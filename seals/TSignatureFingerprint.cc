// The seal object's fingerprints: the fingerprint code's answers, taken
// while the viewer shows itself busy, and its cache kept for the seal
// object's documents.

#include "core/pdf/TPDFViewer.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// Brackets a computation with the viewer's busy calls.
class BusyScope {
  public:
    explicit BusyScope(TPDFViewer* viewer) : viewer_(viewer) {
        if (viewer_) viewer_->BeginBusy();
    }
    ~BusyScope() {
        if (viewer_) viewer_->EndBusy();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TPDFViewer* viewer_;
};

}  // namespace

std::string TSignature::Fingerprint(PDFDoc* document, int version, const std::string& ids,
                                    Annot* annotation) {
    BusyScope busy(FViewer);
    return fingerprints_.Fingerprint(document, version, ids, annotation);
}

std::string TSignature::PageFingerprints(PDFDoc* document, Annot* annotation,
                                         const std::string& ids) {
    return fingerprints_.PageFingerprints(document, annotation, ids);
}

const std::vector<PageDigest>& TSignature::PageDigestList(PDFDoc* document) {
    return fingerprints_.PageDigestList(document);
}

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

void TSignature::RekeyFingerprintCache(PDFDoc* document, int oldModCount) {
    fingerprints_.Rekey(document, oldModCount);
}

std::u16string TSignature::ProtectAreaText(PDFDoc* document, const SealInfo& record) {
    return quillon::ProtectAreaText(document, record);
}

}  // namespace quillon
