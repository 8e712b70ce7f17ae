#include "document/poppler/PageDrawer.h"

// clang-format off
#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>
#include <Gfx.h>
#include <OutputDev.h>
// clang-format on

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/pdf/DecodeLimits.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Page.h"
#include "document/poppler/AnnotDraw.h"
#include "document/poppler/LibraryObjects.h"
#include "document/poppler/PageBudget.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

namespace {

// What the library needs of our page, in its own objects.
struct LibraryPage {
    ::Object resources;
    ::Object contents;
    // The annotations our layer draws, in the page's order.
    std::vector<Annot*> annots;
};

// Our page in the library's objects, read under our document's lock: the
// dictionary's current resources and contents (an edit may have replaced
// them since the page was read), else the inherited resources the page was
// read with, and the annotations our side chooses.
LibraryPage readPage(PopplerDocument* bridge, Page* page, const PrintOptions* printOptions,
                     PageBudget* budget) {
    ::XRef* lib = bridge->doc()->getXRef();
    XRef* xref = page->getXRef();
    std::lock_guard<XRef> hold(*xref);
    LibraryPage out;
    Object* dict = page->getDict();
    Object* resources = dict->dictGet("Resources");
    if (!resources->isDict()) resources = page->getResourceDict();
    // What the page draws is measured before the library decodes any of it.
    if (!budget->chargeStreams(dict->dictGetNF("Contents"), xref) ||
        !budget->chargeStreams(resources, xref))
        return out;
    bridge->countReadsOf(budget->chargedStreams());
    out.resources = libraryObject(lib, resources, xref);
    out.contents = libraryObject(lib, dict->dictGetNF("Contents"), xref);
    if (Annots* annots = page->getAnnots()) {
        for (int i = 0; i < annots->getNumAnnots(); ++i) {
            Annot* annot = annots->getAnnot(i);
            if (!annot->isDrawn(printOptions)) continue;
            // Each annotation drawn costs its share of the page's work; its
            // appearances count every time they are drawn.
            Object* appearance = annot->getAppearance();
            Object* watermark =
                Annot::isPrinting(printOptions) ? annot->getWatermarkAppearance() : nullptr;
            if (!budget->chargeOperations(DecodeLimits::kAnnotationOperations) ||
                (appearance && !budget->chargeStreams(appearance, xref)) ||
                (watermark && !budget->chargeStreams(watermark, xref)))
                return out;
            out.annots.push_back(annot);
        }
    }
    bridge->countReadsOf(budget->chargedStreams());
    return out;
}

// The part of user space the device shows. A slice is a rectangle of device
// pixels mapped back into the base box (the media box when asked, else the
// crop box) by resolution and rotation; the whole page is the base box, and
// the crop box needs no clipping then.
::PDFRectangle drawingBox(Page* page, const PageDrawOptions& o, int rotate, bool upsideDown,
                          bool* clip) {
    const PDFRectangle& b = o.useMediaBox ? *page->getMediaBox() : *page->getCropBox();
    if (o.sliceW < 0 || o.sliceH < 0) {
        if (!o.useMediaBox) *clip = false;
        return ::PDFRectangle(b.x1, b.y1, b.x2, b.y2);
    }
    const double kx = 72.0 / o.hDPI;
    const double ky = 72.0 / o.vDPI;
    const double x = o.sliceX, y = o.sliceY, w = o.sliceW, h = o.sliceH;
    ::PDFRectangle box;
    switch (rotate) {
        case 90:
            box.x1 = upsideDown ? b.x1 + ky * y : b.x2 - ky * (y + h);
            box.x2 = upsideDown ? b.x1 + ky * (y + h) : b.x2 - ky * y;
            box.y1 = b.y1 + kx * x;
            box.y2 = b.y1 + kx * (x + w);
            break;
        case 180:
            box.x1 = b.x2 - kx * (x + w);
            box.x2 = b.x2 - kx * x;
            box.y1 = upsideDown ? b.y1 + ky * y : b.y2 - ky * (y + h);
            box.y2 = upsideDown ? b.y1 + ky * (y + h) : b.y2 - ky * y;
            break;
        case 270:
            box.x1 = upsideDown ? b.x2 - ky * (y + h) : b.x1 + ky * y;
            box.x2 = upsideDown ? b.x2 - ky * y : b.x1 + ky * (y + h);
            box.y1 = b.y2 - kx * (x + w);
            box.y2 = b.y2 - kx * x;
            break;
        default:
            box.x1 = b.x1 + kx * x;
            box.x2 = b.x1 + kx * (x + w);
            box.y1 = upsideDown ? b.y2 - ky * (y + h) : b.y1 + ky * y;
            box.y2 = upsideDown ? b.y2 - ky * y : b.y1 + ky * (y + h);
            break;
    }
    return box;
}

}  // namespace

bool drawPage(PopplerDocument* bridge, Page* page, ::OutputDev* out,
              const PageDrawOptions& options) {
    if (!bridge || !page || !out || !page->getXRef()) return false;
    std::lock_guard<PopplerDocument> g(*bridge);
    if (!bridge->refresh()) return false;
    ::PDFDoc* doc = bridge->doc();
    PageBudget budget(options.abortCheck, options.abortData, bridge->budgetReach());
    LibraryPage lp = readPage(bridge, page, options.printOptions, &budget);
    if (budget.spent()) {
        setLastPageRefusal(budget.refusal());
        return false;
    }
    bridge->prepareDevice(out);
    const int rotate = normalizeRotation(options.rotate + page->getRotate());
    bool clip = options.crop;
    const ::PDFRectangle box = drawingBox(page, options, rotate, out->upsideDown(), &clip);
    const PDFRectangle& c = *page->getCropBox();
    const ::PDFRectangle cropBox(c.x1, c.y1, c.x2, c.y2);
    // The interpreter starts the device's page when it is made and ends it
    // when it goes.
    ::Gfx gfx(doc, out, page->getNum(), lp.resources.isDict() ? lp.resources.getDict() : nullptr,
              options.hDPI, options.vDPI, &box, clip ? &cropBox : nullptr, rotate,
              &PageBudget::abortCheck, &budget);
    if (!lp.contents.isNull()) {
        gfx.saveState();
        gfx.display(&lp.contents);
        gfx.restoreState();
    } else {
        // An empty page still lets the device set itself up.
        out->dump();
    }
    if (!lp.annots.empty()) {
        for (Annot* annot : lp.annots) {
            if (PageBudget::abortCheck(&budget)) break;
            drawAnnot(annot, doc, &gfx, options.printOptions);
        }
        out->dump();
    }
    // A page stopped for its work failed; one stopped by its caller is
    // still handed back as far as it got.
    if (!budget.chargeDrawnBytes()) {
        setLastPageRefusal(budget.refusal());
        return false;
    }
    return true;
}

}  // namespace quillon
