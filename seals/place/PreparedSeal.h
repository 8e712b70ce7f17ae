#pragma once
// Preparing a seal: the record and picture of the seal chosen from the key
// (or the barcode seal), with the fingerprints of what it protects, as a
// value that placing takes (see PlaceSeal).

#include <memory>
#include <string>
#include <vector>

#include "seals/record/SealInfo.h"

namespace quillon {

class FingerprintCache;
class HandwritingComponent;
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
    // A key item index, or one of the special kinds: kSealChoiceBarcode,
    // kSealChoiceHandwriting, kSealChoicePostil, kSealChoiceRaycode.
    int choice = 0;
    // A straddle seal (only for a key item).
    bool straddle = false;
    // The protected pages' IDs, each followed by "$"; empty for the whole
    // document.
    std::string ids;
    // Or the protected pages by number (from 1), in the order the record
    // lists them: when given, ids is made of their IDs once the pages are
    // named (a page of a document that was never sealed has no ID yet).
    std::vector<int> pages;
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

// The components the special kinds' pictures come from, each null when it
// is not ready, and what the pen component offers.
struct SealSources {
    SealImageComponent* barcodes = nullptr;
    HandwritingComponent* pen = nullptr;
    // The full-text postil ("ExecuteFSHandWrite").
    bool penPostil = false;
    // The raycode picture ("ExecutePrintBitmapByText").
    bool penRaycode = false;
};

// Prepares the seal asked for: the PIN check (for a key's seal and the
// barcode and raycode seals; the key must be the current record's), the
// record filled from current (what preparing does not set stays as current
// has it) with the fingerprints the seal protects, the key's item and its
// picture: the key's for a key item, the barcode component's for the
// barcode seal, the pen's written picture ("SignatureValue", a GIF in
// standard Base64) for the handwritten signature and the full-text postil,
// the pen's raycode picture for the raycode seal. A special kind is refused
// (19) when its component is null or does not offer it. 0, or a text
// number: 16 no engine, 19 no such seal, 12 the picture is unusable, 24 a
// component call failed, or the PIN check's and the key's, or -1 for a
// page of request.pages the document does not have. Once nothing else can
// refuse the seal, every page is given its own ID (NamePages: the record
// names the pages by them, and version 10 digests them), so preparing is an
// edit of the document; a refused seal leaves it as it was. *prepared is set
// only on 0.
int PrepareSeal(PDFDoc* document, const SealRequest& request, const SealInfo& current,
                SealKeySession& keys, const SealSources& sources, FingerprintCache& fingerprints,
                PreparedSeal* prepared);

// The bytes of the picture the pen wrote: its "SignatureValue" decoded from
// standard Base64, when they are a whole GIF within the seal picture bounds;
// empty otherwise (and for a null pen).
std::string HandwritingPicture(HandwritingComponent* pen);

}  // namespace quillon
