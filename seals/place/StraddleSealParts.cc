// The straddle seal: one seal cut into slices laid against the edges of
// consecutive pages, so that the pages fanned out (or bound side by side,
// the bisect form) show the whole picture across them.

#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/HandwritingComponent.h"
#include "seals/place/SealPlacing.h"
#include "seals/record/SealInfo.h"

namespace quillon {

namespace {

constexpr int kDefaultFirstPageRate = 60;

// The pen component may keep its own straddle settings: it is told the
// page count and asked, without its window, to put them into the settings
// before they are read.
void penStraddleSetup(HandwritingComponent* pen, int pageCount) {
    if (!pen) return;
    pen->SetParameter("Straddle_TotalPages", std::to_string(pageCount));
    pen->SetParameter("Straddle_ShowStraddleWindows", "0");
    pen->StraddleSetup();
}

}  // namespace

std::vector<SealPart> StraddleSealParts(const SealInfo& record, const Picture& picture,
                                        Catalog* catalog, double x, double y, bool autoRotate,
                                        HandwritingComponent* straddleSetup) {
    std::vector<SealPart> parts;
    if (!catalog || record.actWidth != picture.width() || record.actHeight != picture.height())
        return parts;
    penStraddleSetup(straddleSetup, catalog->getNumPages());
    const bool bisect = ResGetSettingBool(u"Straddle_BilateralBisect", false);
    const int firstRate = ResGetSettingInt(u"Straddle_FirstPageRate", kDefaultFirstPageRate);
    const std::string rates = WideToUtf8(ResGetSetting(u"Straddle_PerPageRateList", u""));
    for (const StraddleSlice& slice :
         StraddleSlices(bisect, firstRate, rates, catalog->getNumPages(), record.actWidth)) {
        Page* page = catalog->getPage(slice.page);
        if (!page || !page->getAnnots()) return {};
        SealPart part;
        part.page = page;
        part.turn = autoRotate ? page->getRotate() : 0;
        part.from = slice.from;
        part.to = slice.to;
        const int columns = slice.to - slice.from;
        const double share = static_cast<double>(columns) / record.actWidth;
        const bool across = part.turn == 90 || part.turn == 270;
        part.w = across ? record.Height : record.Width * share;
        part.h = across ? record.Width * share : record.Height;
        part.pixelW = across ? record.actHeight : columns;
        part.pixelH = across ? columns : record.actHeight;
        // A first part (and every slice of the list form) lies against the
        // edge the picture continues beyond, the second part against the
        // opposite one; a turned page turns the edges with it.
        const PDFRectangle* box = page->getCropBox();
        const bool far = !slice.second;
        switch (part.turn) {
            case 90:
                part.x1 = x - part.w / 2;
                part.y1 = far ? box->y2 - part.h : box->y1;
                break;
            case 180:
                part.x1 = far ? box->x1 : box->x2 - part.w;
                part.y1 = y - part.h / 2;
                break;
            case 270:
                part.x1 = x - part.w / 2;
                part.y1 = far ? box->y1 : box->y2 - part.h;
                break;
            default:
                part.x1 = far ? box->x2 - part.w : box->x1;
                part.y1 = y - part.h / 2;
                break;
        }
        parts.push_back(part);
    }
    return parts;
}

}  // namespace quillon
