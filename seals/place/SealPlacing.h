#pragma once
// The pieces placing a seal is made of, shared by the placing files: the PDF
// objects of a seal (its record streams, its appearance form around a
// picture), how a straddle seal is cut into slices over the pages of a
// document, and the writing of a seal's parts.

#include <string>
#include <string_view>
#include <vector>

#include "document/Annot.h"
#include "seals/place/PlaceSeal.h"

namespace quillon {

class Annot;
class Catalog;
class HandwritingComponent;
class Object;
class PDFDoc;
class Page;
class Picture;
class SealInfo;
class XRef;

// A new indirect stream of the bytes as they are, its dictionary carrying
// strLen: the way every record and signature stream is stored. Null for an
// empty text.
Object* SealTextStream(XRef* xref, std::string_view bytes);

// The appearance form of a seal picture: BBox the picture's pixel size, its
// one XObject the image "Icon" (RGB, 8 bits, the page's rotation under
// Rotate when above 0). rgb are the pixel bytes (deflated already when
// predeflated). mask: near-white pixels transparent. Null when no stream
// could be made.
Object* SealPictureForm(XRef* xref, std::string_view rgb, int width, int height, int rotation,
                        bool mask, bool predeflated);

// Installs the picture form as the annotation's appearance: under "KZP"
// with the white-background option, else under "AP".
void InstallSealAppearance(Annot* annot, Object* form, bool whiteBackground);

// The image under the form's "Icon", or the shared null.
Object* SealFormIcon(Object* form);

// One slice of a straddle seal: the page it lies on (1-based), whether it
// is the second part of a crossing (the bisect form's part on the left of a
// page; false for the first part and for every slice of the list form), and
// the columns [from, to) of the seal picture it shows.
struct StraddleSlice {
    int page = 0;
    bool second = false;
    int from = 0, to = 0;
};

// The slices of a straddle seal over a document of pageCount pages for a
// picture pictureWidth pixels wide, from the straddle settings:
// - bisect: the first part is firstRate percent of the picture on the right
//   of page 1, the second part the rest on the left of page 2, and so on to
//   the last page (page 1 alone holds just the first part);
// - otherwise rateList, comma-separated percentages, one per page from page
//   1 (an entry that is no integer counts as 10); entries beyond the last
//   page are ignored, and an empty list shares the picture evenly over all
//   pages.
// Rates are held to 1..99 percent and each slice to at least one column of
// what is left of the picture, so no slice is ever empty: a list that adds
// up to more than the whole picture ends where the picture ends. Slices
// follow one another without a gap, so rates adding up to 100 cover the
// picture exactly. Empty when the picture is too narrow to cut or there is
// no page.
std::vector<StraddleSlice> StraddleSlices(bool bisect, int firstRate, std::string_view rateList,
                                          int pageCount, int pictureWidth);

// One annotation of a seal about to be placed: a single seal has one, a
// straddle seal one per slice, its parent first.
struct SealPart {
    Page* page = nullptr;
    // The turn of the picture (the page's rotation under AutoRotate, else 0).
    int turn = 0;
    // The columns [from, to) of the seal picture the part shows.
    int from = 0, to = 0;
    // The rectangle in page space: lower-left corner, width and height.
    double x1 = 0, y1 = 0, w = 0, h = 0;
    // The size in pixels of the part's picture as turned.
    int pixelW = 0, pixelH = 0;
};

// The parts of a straddle seal of that record and picture over the document
// (its parent on page 1), the slices laid against the edges of each page's
// crop box at (x, y) (y on upright and upside-down pages, x on turned
// ones), from the straddle settings (see StraddleSlices), which the pen
// component (when given) is asked to put there first. A part turns with its
// page under autoRotate. Empty when the seal picture cannot be cut or a page
// cannot take a seal.
std::vector<SealPart> StraddleSealParts(const SealInfo& record, const Picture& picture,
                                        Catalog* catalog, double x, double y, bool autoRotate,
                                        HandwritingComponent* straddleSetup);

// Writes a seal of that record and picture as these parts (the first is the
// parent, holding the record): each part's picture made first, then its
// appearance form and print watermark form, then the annotations, then the
// record (numbered after the document's counters), the counters and the
// links between the parts, the seal signed in between when options say so.
// A part whose picture cannot be made fails the whole seal with
// kTextSealPictureFailed before anything goes into the document; a part that
// cannot be written takes the parts already written with it. 0, or the
// result of signing. *parent: the parent annotation once the seal is in the
// document, else null; *written: the record as written, but with the whole
// seal's size.
int PlaceSealParts(PDFDoc* document, SealInfo record, const Picture& picture,
                   const std::vector<SealPart>& parts, const Picture& watermark,
                   const PlacingOptions& options, Annot** parent, SealInfo* written);

}  // namespace quillon
