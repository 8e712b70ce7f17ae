/*
 * Places a prepared seal or a postil picture on the document. PlaceSeal validates the seal,
 * optionally draws a print watermark into a white picture, and describes where the seal goes as
 * one or more parts. A straddle seal gets its slices from StraddleSealParts; a single seal gets
 * one part positioned through anchorCorner. PlaceSealParts then writes all parts, so every refusal
 * here happens before the document changes. PlacePostil draws its picture and form first, then
 * adds one centred annotation with the seal appearance.
 */
#include "seals/place/PlaceSeal.h"

#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "seals/place/PreparedSeal.h"
#include "seals/place/Printmarkunit.h"
#include "seals/place/SealPlacing.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

constexpr const char16_t* kDefaultWatermarkText = u" 塔威科技 ";
constexpr int kDefaultWatermarkBright = 30;

// The lower-left corner of a single seal of size w x h whose anchor sits at
// (x, y).
void anchorCorner(int anchor, double x, double y, double w, double h, double* x1, double* y1) {
    // Maps an anchor code to the corner point: 1 top-left, 2 left-middle, 3 bottom-left, 4
    // bottom-centre, 5 top-right, 6 right-middle, 7 bottom-right, 8 top-centre, any other value
    // centre. For example, the default with (100, 200) and a 50 x 40 seal gives (75, 180).
    switch (anchor) {
        case 1:
            *x1 = x, *y1 = y - h;
            break;
        case 2:
            *x1 = x, *y1 = y - h / 2;
            break;
        case 3:
            *x1 = x, *y1 = y;
            break;
        case 4:
            *x1 = x - w / 2, *y1 = y;
            break;
        case 5:
            *x1 = x - w, *y1 = y - h;
            break;
        case 6:
            *x1 = x - w, *y1 = y - h / 2;
            break;
        case 7:
            *x1 = x - w, *y1 = y;
            break;
        case 8:
            *x1 = x - w / 2, *y1 = y - h;
            break;
        default:
            *x1 = x - w / 2, *y1 = y - h / 2;
            break;
    }
}

}  // namespace

int PlaceSeal(PDFDoc* document, const PreparedSeal& seal, int pageNum, int anchor, double x,
              double y, const PlacingOptions& options, Annot** parent, SealInfo* written) {
    *parent = nullptr;
    // A copy, because the watermark text is written into it while the prepared seal stays
    // untouched.
    SealInfo record = seal.record;
    const bool straddle = seal.straddle;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    // A straddle seal looks up no page here, since its slices pick their own pages.
    Page* page = catalog && !straddle ? catalog->getPage(pageNum) : nullptr;
    // The negated comparisons also reject NaN sizes.
    if (!catalog || (!straddle && (!page || !page->getAnnots())) || !seal.picture ||
        seal.picture->isNull() || !(record.Width > 0) || !(record.Height > 0))
        return -1;

    // The print watermark: its text drawn into a white picture of the seal's
    // size in points.
    Picture watermark;
    if (ResGetSettingBool(u"PrnWMCheck", false)) {
        const std::u16string text = ResGetSetting(u"PrnWMText", kDefaultWatermarkText);
        const int bright = ResGetSettingInt(u"PrnWMBright", kDefaultWatermarkBright);
        record.SetText(SealInfo::kPrnWMText, WideToAnsi(text));
        // The size is in whole points, so a 85.7-point width gives an 85-pixel picture.
        watermark = Picture(static_cast<int>(record.Width), static_cast<int>(record.Height));
        watermark.fill(0xFFFFFFFFu);
        // If drawing fails, the watermark is emptied and the seal is placed without one.
        if (!WaterMarkBitmapByText(&watermark, text, bright, 0)) watermark = Picture();
    }

    std::vector<SealPart> parts;
    if (straddle) {
        parts = StraddleSealParts(record, *seal.picture, catalog, x, y, options.autoRotate,
                                  options.straddleSetup);
        // This fails before anything is written to the document.
        if (parts.empty()) return kTextSealPictureFailed;
    } else {
        SealPart part;
        part.page = page;
        part.turn = options.autoRotate ? page->getRotate() : 0;
        // At 90 or 270 degrees, points and pixels swap axes. A 100 x 60-point, 200 x 120-pixel
        // seal becomes a 60 x 100-point, 120 x 200-pixel part.
        const bool across = part.turn == 90 || part.turn == 270;
        part.from = 0;
        // The single part spans every column of the picture.
        part.to = record.actWidth;
        part.w = across ? record.Height : record.Width;
        part.h = across ? record.Width : record.Height;
        part.pixelW = across ? record.actHeight : record.actWidth;
        part.pixelH = across ? record.actWidth : record.actHeight;
        anchorCorner(anchor, x, y, part.w, part.h, &part.x1, &part.y1);
        parts.push_back(part);
    }
    return PlaceSealParts(document, std::move(record), *seal.picture, parts, watermark, options,
                          parent, written);
}

int PlacePostil(PDFDoc* document, const Picture& picture, float width, float height, int pageNum,
                double x, double y, const PlacingOptions& options) {
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    Page* page = catalog ? catalog->getPage(pageNum) : nullptr;
    if (!page || !page->getAnnots() || picture.isNull()) return -1;
    const int turn = options.autoRotate ? page->getRotate() : 0;
    const bool across = turn == 90 || turn == 270;
    // Truncation to int means a 51-point width gives a half of 25 and a 50-point-wide rectangle.
    const int halfW = static_cast<int>((across ? height : width) / 2);
    const int halfH = static_cast<int>((across ? width : height) / 2);

    // The picture is made before anything goes into the document.
    std::string rgb;
    // The picture and form are made before the annotation, so a failure here leaves the page
    // unchanged.
    if (!options.drawPicture(picture, turn, &rgb) || rgb.empty()) return kTextSealPictureFailed;
    Object* form = SealPictureForm(
        document->getXRef(), rgb, across ? picture.height() : picture.width(),
        across ? picture.width() : picture.height(), page->getRotate(), true, false);
    if (!form) return kTextSealPictureFailed;
    Annot* annot =
        page->getAnnots()->createAnnot("Postil", x - halfW, y - halfH, x + halfW, y + halfH);
    if (!annot) return -1;
    InstallSealAppearance(annot, form, options.whiteBackground);
    if (page) page->notifyChanged();
    return 0;
}

}  // namespace quillon
