#pragma once
// Preparing a seal: the record and picture of the seal chosen from the key
// (or the barcode seal), with the fingerprints of what it protects, as a
// value that placing takes (see PlaceSeal).

#include <memory>
#include <string>

#include "seals/record/SealInfo.h"

namespace quillon {

class FingerprintCache;
class PDFDoc;
class Picture;
class SealImageComponent;
class SealKeySession;

struct PreparedSeal {
    // The record as placing writes it; placing numbers it.
    SealInfo record;
    // The seal picture, record.actWidth x record.actHeight pixels.
    std::shared_ptr<Picture> picture;
    // The fingerprints taken, as the record holds them: version 10 over the
    // protected pages (strMd5) and version 6 (strMd6).
    std::string pagesFingerprint;
    std::string documentFingerprint;
    // Cut into slices over the pages: a straddle seal.
    bool straddle = false;
};

// What is asked to be prepared.
struct SealRequest {
    // A key item index, or kSealChoiceBarcode; the pen-made kinds are
    // refused.
    int choice = 0;
    // A straddle seal (not for a barcode).
    bool straddle = false;
    // The protected pages' IDs, each followed by "$"; empty for the whole
    // document.
    std::string ids;
    // The PIN was checked already: only the key is compared.
    bool pinChecked = false;
    std::u16string password;
    // Where the key is.
    std::string keyLocation;
    // The record's bProtectDoc.
    int protect = 1;
    // The creation time recorded; empty for the local time now.
    std::u16string creationTime;
};

// Prepares the seal asked for: the PIN check (for a key's seal and the
// barcode seal; the key must be the current record's), the record filled
// from current (what preparing does not set stays as current has it) with
// the fingerprints the seal protects, the key's item and its picture (the
// barcode component's picture for the barcode seal; null when that
// component is not ready). 0, or a text number: 16 no engine, 19 no such
// seal, 12 the picture is unusable, 24 a component call failed, or the PIN
// check's and the key's. *prepared is set only on 0.
int PrepareSeal(PDFDoc* document, const SealRequest& request, const SealInfo& current,
                SealKeySession& keys, SealImageComponent* barcodes, FingerprintCache& fingerprints,
                PreparedSeal* prepared);

}  // namespace quillon
