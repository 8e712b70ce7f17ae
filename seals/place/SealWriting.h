#pragma once
// What a seal writes besides its pictures: its record in the seal
// annotation, the document's seal counters in the catalog, and a seal
// re-created from the seal data the document server returned.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class Annot;
class FingerprintCache;
class PDFDoc;
class SealInfo;

// The document's seal counters (catalog keys sealNum, lockedIndex,
// PrintKeySN, Straddle).
struct DocSealCounters {
    std::int32_t sealNum = 0;
    std::int32_t lockedIndex = -1;
    std::u16string printKeySN;
    std::int32_t straddle = 0;
};

// The counters as the document holds them (each as a fresh document has it
// when missing; sealNum and lockedIndex also under their PEX_ names). -1,
// with the fresh counters, without a catalog dictionary.
int LoadDocSealCounters(PDFDoc* document, DocSealCounters* counters);
// The counters into the catalog; -1 without a catalog dictionary.
int SaveDocSealCounters(PDFDoc* document, const DocSealCounters& counters,
                        FingerprintCache* fingerprints);

// Writes the record into the seal annotation: Info (an indirect dictionary
// unless it is one already) gets proVersion and a new BaseInfo stream.
// False for an annotation that is no seal or has no dictionary.
bool WriteSealRecord(PDFDoc* document, Annot* annotation, const SealInfo& record,
                     FingerprintCache* fingerprints);

// A seal as the document server returns it: the picture bytes are deflated
// RGB of pictureWidth x pictureHeight.
struct ServerSeal {
    int pageNum = 0;
    int proVersion = 0;
    std::string_view baseInfo;
    std::string_view certContext;
    std::string_view certSignMsg;
    std::string_view picture;
    int pictureHeight = 0, pictureWidth = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Re-creates the seal on its page, its record numbered after the document's
// counters, which count it; a signed seal (signature and certificate given)
// keeps the number it was signed with, which its signature binds. 0, or -1
// when the page does not exist (nothing written). *counters: the document's
// counters once the annotation is made. *record and *recorded: the record written and its
// annotation, or null when the seal data holds no record (the annotation then stays without one).
int WriteServerSeal(PDFDoc* document, const ServerSeal& seal, bool whiteBackground,
                    FingerprintCache* fingerprints, DocSealCounters* counters, SealInfo* record,
                    Annot** recorded);

}  // namespace quillon
