/*
 * Serves fingerprints from per-version slots, each paired with a Stamp of the document's load tick
 * and modification count, and a slot answers only while both still match. Fingerprint maps a
 * version to its slot through kFingerprintVersions, digests afresh on a miss and stamps
 * afterwards. Version 10 instead goes through PageDigestList and the free PageFingerprints. Rekey
 * carries stamps forward over edits that leave the digests unchanged.
 */
#include "seals/fingerprint/FingerprintCache.h"

#include "core/pdf/TPDFViewer.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"

namespace quillon {

bool FingerprintCache::holds(const Stamp& stamp, PDFDoc* document) const {
    return stamp.loadTick == document->getLoadTick() && stamp.modCount == document->getModCount();
}

void FingerprintCache::stamp(Stamp* stamp, PDFDoc* document) {
    stamp->modCount = document->getModCount();
    stamp->loadTick = document->getLoadTick();
}

const std::vector<PageDigest>& FingerprintCache::PageDigestList(PDFDoc* document) {
    Stamp& taken = stamps_[kPageListSlot];
    // An empty list never counts as held, so a document whose list comes out empty is rebuilt on
    // every call.
    if (!pages_.empty() && holds(taken, document)) return pages_;
    pages_.clear();
    taken = {};
    pages_ = BuildPageDigestList(document);
    // Taken after the computation, as for the other versions: reading an
    // encrypted document's streams may record their plain lengths.
    stamp(&taken, document);
    return pages_;
}

std::string FingerprintCache::PageFingerprints(PDFDoc* document, Annot* annotation,
                                               const std::string& ids) {
    // Without a seal's annotation the search for named pages starts at page 1.
    const int start = annotation ? annotation->getPageNum() : 1;
    return quillon::PageFingerprints(PageDigestList(document), start, ids);
}

std::string FingerprintCache::Fingerprint(PDFDoc* document, int version, const std::string& ids,
                                          Annot* annotation) {
    // The viewer shows busy for the whole call, early returns included.
    ViewerBusyScope busy(viewer_);
    if (!document || !document->getCatalog()) return {};
    if (version == 10) return PageFingerprints(document, annotation, ids);
    int slot = -1;
    // The loop stops before kPageListSlot, so only 3, 5, 6, 7, -7 and 8 find a slot; for example
    // -7 gives slot 4.
    for (int k = 0; k < kPageListSlot; ++k)
        if (kFingerprintVersions[k] == version) slot = k;
    if (slot < 0) return {};
    Stamp& taken = stamps_[slot];
    std::string& cached = digests_[slot];
    // An empty digest counts as not cached and is taken again.
    if (!cached.empty() && holds(taken, document)) return cached;
    switch (version) {
        case 3:
            cached = FingerprintV3(document);
            break;
        case 5:
            cached = FingerprintV5(document);
            break;
        case 6:
            cached = FingerprintV6(document);
            break;
        case 7:
            cached = FingerprintV7(document, 2);
            break;
        case -7:
            cached = FingerprintV7(document, -2);
            break;
        // Only version 8 reaches here, since the slot lookup admits no other.
        default:
            cached = FingerprintV8(document);
            break;
    }
    // After: hashing an encrypted document's streams records their plain
    // lengths, an edit that the next request must not take for a change.
    stamp(&taken, document);
    return cached;
}

void FingerprintCache::Rekey(PDFDoc* document, int oldModCount) {
    if (!document) return;
    for (Stamp& taken : stamps_) {
        // Only stamps of this load tick taken at oldModCount move, the page list's stamp among
        // them; entries taken at any other count stay stale.
        if (taken.loadTick == document->getLoadTick() && taken.modCount == oldModCount)
            taken.modCount = document->getModCount();
    }
}

}  // namespace quillon
