#pragma once
// The fingerprints of one document kept until it changes: per version of
// kFingerprintVersions the digest and the key of the document it was taken
// from (its modification count and load tick, never its address: a document
// opened later may get the same one), and for version 10 the page digest
// list. A request for another document, or for this one after an edit,
// digests it afresh. A viewer given shows itself busy while a fingerprint is
// taken.

#include <cstdint>
#include <string>
#include <vector>

#include "seals/fingerprint/Fingerprint.h"

namespace quillon {

class Annot;
class PDFDoc;
class TPDFViewer;

class FingerprintCache {
  public:
    explicit FingerprintCache(TPDFViewer* viewer = nullptr) : viewer_(viewer) {}

    // The fingerprint of the given protection version: 40 hexadecimal
    // digits for 3, 5, 6, 7, -7 and 8; for 10 the digests of the pages ids
    // names (each followed by "$"), or the ALLSEAL digest when ids is empty;
    // an empty text for any other version or without a catalog. annotation
    // (a seal's, or null) only says where version 10 starts looking for the
    // named pages.
    std::string Fingerprint(PDFDoc* document, int version, const std::string& ids,
                            Annot* annotation);
    // Version 10.
    std::string PageFingerprints(PDFDoc* document, Annot* annotation, const std::string& ids);
    // The page digest list of version 10 (built when the cache does not hold
    // it for the document as it stands).
    const std::vector<PageDigest>& PageDigestList(PDFDoc* document);
    // After writes that never touch what fingerprints read: entries of this
    // document taken at oldModCount are made to hold for its current count.
    void Rekey(PDFDoc* document, int oldModCount);

  private:
    struct Stamp {
        std::int32_t modCount = 0;
        std::uint32_t loadTick = 0;
    };
    // The slot of version 10 in kFingerprintVersions.
    static constexpr int kPageListSlot = 6;

    bool holds(const Stamp& stamp, PDFDoc* document) const;
    static void stamp(Stamp* stamp, PDFDoc* document);

    TPDFViewer* viewer_;
    Stamp stamps_[7];
    std::string digests_[6];
    std::vector<PageDigest> pages_;
};

}  // namespace quillon
