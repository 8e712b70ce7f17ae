// Printing from a WindowInfo: pages rendered by the engine, and seal pictures
// read through the rendering engine's image reader.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfEngine.h"
#include "document/PrintOptions.h"
#include "document/RenderingEngine.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/PrinterContext.h"

namespace quillon {

namespace {

// Truncated to two decimals.
double t2(double v) {
    return std::isfinite(v) ? std::trunc(v * 100) / 100 : 0;
}
// How deep a seal's appearance may nest forms before its picture.
constexpr int kMaxSealNesting = 32;

// The picture a seal's appearance shows: from the appearance stream down
// through the first XObject of each form's resources until an image. Every
// stream is visited once at most, so a form that names itself (or an
// ancestor) ends the walk instead of looping. Null when there is none.
Object* sealImageOf(Object* appearance, XRef* xref) {
    Object* cur = appearance;
    std::unordered_set<const Stream*> seen;
    for (int depth = 0; cur && cur->isStream() && depth < kMaxSealNesting; ++depth) {
        if (!seen.insert(cur->getStream()).second) return nullptr;
        Object* dict = cur->streamGetDict();
        if (!dict || !dict->isDict()) return nullptr;
        if (dict->dictGet("Subtype")->isNameNamed("Image")) return cur;
        Object* res = dict->dictGet("Resources");
        Object* xobjects = res->isDict() ? res->dictGet("XObject") : nullptr;
        if (!xobjects || !xobjects->isDict() || xobjects->dictLength() == 0) return nullptr;
        cur = xobjects->dictGetVal(0);
        if (cur && cur->isRef()) cur = cur->fetch(xref);
    }
    return nullptr;
}

// The most pixels a seal picture printed as an image may have.
constexpr int64_t kMaxSealPicturePixels = int64_t{64} << 20;

// The image turned by r (0, 90, 180, 270) into a bitmap of blue, green, red
// rows, top-down, padded to 4 bytes.
struct TurnedImage {
    int width = 0, height = 0, rowSize = 0;
    std::vector<unsigned char> data;
};

bool turnImage(const RgbPixels& image, int r, TurnedImage* out) {
    const int iw = image.width, ih = image.height;
    if (iw <= 0 || ih <= 0 || int64_t{iw} * ih > kMaxSealPicturePixels) return false;
    const bool swap = r == 90 || r == 270;
    out->width = swap ? ih : iw;
    out->height = swap ? iw : ih;
    out->rowSize = (out->width * 3 + 3) & ~3;
    out->data.assign(static_cast<size_t>(out->rowSize) * out->height, 0xFF);
    for (int y = 0; y < ih; ++y) {
        const unsigned char* rgb = &image.rgb[static_cast<size_t>(y) * iw * 3];
        for (int x = 0; x < iw; ++x) {
            int bx = x, by = y;
            if (r == 90) bx = out->width - 1 - y, by = x;
            if (r == 180) bx = x, by = out->height - 1 - y;
            if (r == 270) bx = y, by = out->height - 1 - x;
            unsigned char* px = &out->data[static_cast<size_t>(by) * out->rowSize + bx * 3];
            px[0] = rgb[x * 3 + 2];
            px[1] = rgb[x * 3 + 1];
            px[2] = rgb[x * 3];
        }
    }
    return true;
}

std::string jobName(const PdfEngine& engine) {
    const char16_t* name = engine.getFileName();
    if (!name) return "Stream";
    std::u16string wide(name);
    return WideToUtf8(wide);
}

}  // namespace

bool WindowInfo::print(PrinterContext* printer, const PDFPrintInfo* info, int copies,
                       const PrintOptions* options) {
    PDFDoc* doc = getDoc();
    if (!doc || !info || !printer) return false;
    // The list and the count come from outside: bounded, and every entry a
    // page of this document or, in a manual-duplex job, the pause.
    if (copies < 1 || copies > kMaxPrintCopies) return false;
    if (info->pages.size() > static_cast<size_t>(kMaxPrintListLength)) return false;
    int pagesACopy = 0;
    for (int p : info->pages) {
        if (p == PDFPrintInfo::kDuplexPause) {
            if (!info->duplex) return false;
        } else if (!engine_->validPageNo(p)) {
            return false;
        } else {
            ++pagesACopy;
        }
    }
    if (pagesACopy == 0) return false;
    const std::string name = jobName(*engine_);

    // Nothing renders on the worker while the job uses the engine.
    renderThread_->beginBusy();

    const int offX = printer->physicalOffsetX(), offY = printer->physicalOffsetY();
    const int horz = printer->width(), vert = printer->height();
    const int lpx = std::max(1, printer->dpiX()), lpy = std::max(1, printer->dpiY());
    const double paperW = t2(double(horz) / lpx), paperH = t2(double(vert) / lpy);
    const bool paperPortrait = horz < vert;
    const int total = pagesACopy * copies;
    if (viewer_) viewer_->ShowProgress(kTextPrintProgress, 0, total, 1, 1, 0, pagesACopy);

    const bool centre = !options || options->fitToPaper != 0;
    // Pages draw as for paper even when the caller gave no options: the
    // seals printed as pictures below are then left out of the page image,
    // so each prints once.
    const PrintOptions paper;
    const PrintOptions* drawAs = options ? options : &paper;
    int offsetX = 0, offsetY = 0, printed = 0;
    // A copy or pass that did not print whole fails the run, though the
    // copies after it still print.
    bool cancelled = false, failed = false;
    for (int copy = 1; copy <= copies; ++copy) {
        if (!printer->startDoc(name)) {
            printer->endDoc();
            failed = true;
            continue;
        }
        int inCopy = 0;
        bool open = true;
        for (int p : info->pages) {
            if (p == PDFPrintInfo::kDuplexPause) {
                if (!printer->endDoc()) failed = true;
                if (viewer_) viewer_->ShowMessage(kTextTurnPaper, true, true);
                if (!printer->startDoc(name)) {
                    open = false;
                    failed = true;
                    break;
                }
                continue;
            }
            if (!printer->startPage()) {
                printer->abortDoc();
                open = false;
                failed = true;
                break;
            }
            const PageSize size = engine_->getPageSize(p);
            const int rot = (size.width < size.height) == paperPortrait ? 0 : 90;
            const double pw = rot == 0 ? size.width : size.height;
            const double ph = rot == 0 ? size.height : size.width;
            const double pwIn = t2(pw / 72), phIn = t2(ph / 72);
            double scale = 1.0;
            if (centre && pwIn > 0 && phIn > 0)
                scale = std::min({1.0, t2(paperH / phIn), t2(paperW / pwIn)});
            const double quality = std::min(3.0, std::min(t2(lpx / 72.0), t2(lpy / 72.0)) / 3);
            const int outW = static_cast<int>(t2(pwIn * scale * lpx));
            const int outH = static_cast<int>(t2(phIn * scale * lpy));
            Page* page = doc->getPage(p);
            if (page) markPrintedSeals(page);
            if (page && !page->isReadable()) {
                printer->fillRect(offX + offsetX, offY + offsetY, outW, outH, kPageColour);
                printer->drawCenteredText(offX + offsetX, offY + offsetY, outW, outH,
                                          getUnreadablePageText(), "Tahoma", 14, 0);
            } else if (scale > 0 && quality > 0) {
                std::unique_ptr<RenderedBitmap> bitmap(engine_->renderBitmap(
                    p, scale * quality * 100, 360 - engine_->getPageRotation(p) + rot, nullptr,
                    nullptr, drawAs));
                if (bitmap) {
                    if (centre) {
                        offsetY = static_cast<int>((vert - outH) * 0.5);
                        offsetX = static_cast<int>((horz - outW) * 0.5);
                    }
                    printer->drawBgrBitmap(bitmap->getData(), bitmap->getWidth(),
                                           bitmap->getHeight(), bitmap->getRowSize(), 0, 0,
                                           bitmap->getWidth(), bitmap->getHeight(), offX + offsetX,
                                           offY + offsetY, outW, outH);
                }
            }
            if (page)
                printSeals(printer, p, page, rot, static_cast<int>(lpx * scale), offX + offsetX,
                           offY + offsetY);
            ++inCopy;
            if (viewer_)
                viewer_->ShowProgress(kTextPrintProgress, (copy - 1) * pagesACopy + inCopy, total,
                                      1, copy, inCopy, pagesACopy);
            if (!printer->endPage()) {
                printer->abortDoc();
                open = false;
                failed = true;
                break;
            }
            ++printed;
            if (printCancelCheck_ && printCancelCheck_()) {
                printer->abortDoc();
                open = false;
                cancelled = true;
                break;
            }
        }
        if (open && !printer->endDoc()) failed = true;
        if (cancelled) break;
    }
    // Only a run that printed whole is made into its result (a file takes
    // its name); a device that gathered a failed run drops it when it goes.
    bool done = printed > 0 && !cancelled && !failed;
    if (done) done = printer->endRun();
    if (viewer_) viewer_->ShowProgress(-1, -1, -1, 0);
    renderThread_->endBusy();
    return done;
}

void WindowInfo::markPrintedSeals(Page* page) {
    if (!sealPrintCheck_) return;
    Annots* annots = page->getAnnots();
    if (!annots) return;
    for (int k = 0; k < annots->getNumAnnots(); ++k) {
        Annot* annot = annots->getAnnot(k);
        if (annot && annot->isSubtype(kSealAnnotSubtype))
            annot->setSealPrintFlag(sealPrintCheck_(annot->getDict()));
    }
}

void WindowInfo::printSeals(PrinterContext* printer, int pageNum, Page* page, int rot, int dpi,
                            int originX, int originY) {
    Annots* annots = page->getAnnots();
    if (!annots) return;
    const int r = normalizeRotation(page->getRotate() + rot);
    for (int k = 0; k < annots->getNumAnnots(); ++k) {
        Annot* annot = annots->getAnnot(k);
        if (!annot || !annot->isSubtype(kSealAnnotSubtype) || !annot->getSealPrintFlag()) continue;
        Object* image = sealImageOf(annot->getAppearance(), page->getXRef());
        if (!image) continue;
        RgbPixels pixels;
        TurnedImage turned;
        if (!renderingEngine_ ||
            !renderingEngine_->readImage(image, kMaxSealPicturePixels, &pixels) ||
            !turnImage(pixels, r, &turned))
            continue;
        // The rectangle as the file gives it: the corners pair up as the
        // page's (x1, y2) and (x2, y1) whatever their order.
        Object* rect = annot->getDict()->dictGet("Rect");
        if (!rect->isArray() || rect->arrayLength() != 4) continue;
        double x1 = rect->arrayGet(0)->getNum(), y1 = rect->arrayGet(1)->getNum();
        double x2 = rect->arrayGet(2)->getNum(), y2 = rect->arrayGet(3)->getNum();
        pageToDevice(pageNum, &x1, &y2, rot, dpi);
        pageToDevice(pageNum, &x2, &y1, rot, dpi);
        const int left = static_cast<int>(std::min(x1, x2)),
                  top = static_cast<int>(std::min(y1, y2));
        const int w = static_cast<int>(std::fabs(x2 - x1)),
                  h = static_cast<int>(std::fabs(y1 - y2));
        printer->drawBgrBitmap(turned.data.data(), turned.width, turned.height, turned.rowSize, 0,
                               0, turned.width, turned.height, originX + left, originY + top, w, h);
    }
}

}  // namespace quillon
