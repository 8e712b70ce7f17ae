// The postil: the seal picture (a picture file, or a page of handwriting)
// laid on a page as a plain picture annotation, with no record and outside
// the document's seal counters.

#include <string>

#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/gfx/Picture.h"
#include "seals/SealPicture.h"
#include "seals/SealPlacing.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

int TSignature::PlacePostil(PDFDoc* document, int pageNum, double x, double y) {
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    Page* page = catalog ? catalog->getPage(pageNum) : nullptr;
    if (!page || !page->getAnnots() || !FSealBitmap || FSealBitmap->isNull()) return -1;
    const int turn = AutoRotate ? page->getRotate() : 0;
    const bool across = turn == 90 || turn == 270;
    const int halfW = static_cast<int>((across ? FSealInfo.Height : FSealInfo.Width) / 2);
    const int halfH = static_cast<int>((across ? FSealInfo.Width : FSealInfo.Height) / 2);
    const Picture& picture = *FSealBitmap;

    // The picture is made before anything goes into the document.
    std::string rgb;
    const bool drawn = SealPictureStep ? SealPictureStep(picture, turn, &rgb)
                                       : DrawSealDate(*this, picture, turn, &rgb);
    if (!drawn || rgb.empty()) return kTextSealPictureFailed;
    Object* form = SealPictureForm(
        document->getXRef(), rgb, across ? picture.height() : picture.width(),
        across ? picture.width() : picture.height(), page->getRotate(), true, false);
    if (!form) return kTextSealPictureFailed;
    Annot* annot =
        page->getAnnots()->createAnnot("Postil", x - halfW, y - halfH, x + halfW, y + halfH);
    if (!annot) return -1;
    InstallSealAppearance(annot, form, WhiteBackgroup != 0);
    if (page) page->notifyChanged();
    return 0;
}

}  // namespace quillon
