#pragma once
// Placing a prepared seal into the document: a single seal on one page, or
// a straddle seal in slices over the pages, each part an annotation with its
// appearance and print watermark, the parent holding the record; and the
// postil, a picture laid on a page without a record. What the seal object
// keeps of a placed seal (its seal list, its signing) it does in the hooks
// placing calls.
//
// The annotation layout written here is a stored format: readers of sealed
// documents find the record, the picture and the parts of a seal by these
// keys, so they are written exactly as listed.

#include <functional>
#include <string>

namespace quillon {

class Annot;
class FingerprintCache;
class HandwritingComponent;
class PDFDoc;
class Picture;
class SealInfo;
struct DocSealCounters;
struct PreparedSeal;

// The picture step of placing a seal: one slice of the seal picture (the
// whole picture for a single seal or a postil) dated and turned by rotation
// into RGB bytes. False fails the seal.
using PictureStep = std::function<bool(const Picture& slice, int rotation, std::string* rgb)>;

struct PlacingOptions {
    // Pictures turn with their page's rotation.
    bool autoRotate = true;
    // The appearance goes under "KZP", the white-background option, not "AP".
    bool whiteBackground = false;
    PictureStep drawPicture;
    // The pen component, when it keeps the straddle settings.
    HandwritingComponent* straddleSetup = nullptr;
    // Re-keyed across the record's and counters' writes, which never touch
    // what fingerprints read.
    FingerprintCache* fingerprints = nullptr;
    // Once the parent holds its record and the document's counters are
    // saved.
    std::function<void(Annot* parent, const SealInfo& record, const DocSealCounters& counters)>
        recorded;
    // Signs the seal just recorded (null: the seal is not signed); its answer
    // is placing's, the seal placed either way.
    std::function<int(Annot* parent, const SealInfo& record)> sign;
};

// Places the prepared seal on page pageNum (1-based) with the point (x, y)
// at the seal's anchor (0 centre, 1 to 8 as anchorCorner in PlaceSeal.cc): a seal
// annotation with its appearance, print watermark (with the setting
// PrnWMCheck), record and ChildList, and the document's seal counters. A
// straddle seal ignores pageNum and x on upright pages: its slices lie
// against the page edges from page 1 on, at height y, as the straddle
// settings cut them. 0, or the result of signing; 12 a picture or slice
// could not be made (nothing is left in the document); -1 no such page or no
// usable picture or size. *parent and *written as PlaceSealParts gives them.
int PlaceSeal(PDFDoc* document, const PreparedSeal& seal, int pageNum, int anchor, double x,
              double y, const PlacingOptions& options, Annot** parent, SealInfo* written);

// Places the picture, width x height points, as a postil (a picture
// annotation without a record or counters) centred on (x, y) of page
// pageNum, through options' picture step. 0; -1 no such page or no picture;
// 12 the picture could not be made.
int PlacePostil(PDFDoc* document, const Picture& picture, float width, float height, int pageNum,
                double x, double y, const PlacingOptions& options);

}  // namespace quillon
