/*
 * Serves the engine interface over one PDFDoc. Loading from a file or a memory stream makes the
 * document; then the library's view of its catalog and a rasteriser over that view are made. After
 * that, page count, sizes, rotation, links and print permission are answered by 1-based page
 * number, and pages are rendered under their page lock. Every query checks the page number first,
 * so before a successful load they return 0 or null.
 */
#include "document/poppler/PdfEnginePoppler.h"

// clang-format off
#include <Link.h>
// clang-format on

#include <mutex>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/VirtualMemStream.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/Links.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/PageRasteriser.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

// The viewer is handed to every document that load or loadStream makes.
PdfEnginePoppler::PdfEnginePoppler(TPDFViewer* viewer) : viewer_(viewer) {}

PdfEnginePoppler::~PdfEnginePoppler() {
    // The output device first, then the library's view, then the document.
    rasteriser_.reset();
    // The rasteriser goes first because its destructor makes the bridge forget its device; the
    // bridge goes next, then the document whose catalog it was made from.
    bridge_.reset();
    doc_.reset();
}

// Shared tail of both loads. On failure doc_ stays set but no rasteriser exists, so renders return
// null; if the document itself is not ok, the page count is 0.
bool PdfEnginePoppler::finishLoad() {
    if (!doc_->isOk()) return false;
    // The library opens the document with whatever opened ours, a password
    // typed at the prompt included.
    bridge_ = bridgeForCatalog(doc_->getCatalog());
    if (!bridge_) return false;
    // The rasteriser keeps a raw pointer, which bridge_ keeps valid until the destructor.
    rasteriser_ = std::make_unique<PageRasteriser>(bridge_.get());
    return true;
}

bool PdfEnginePoppler::load(const char16_t* fileName, WindowInfo* win, const char* password) {
    // Reading the file's cross-reference streams already needs the decoders.
    startEngine();
    // The window is recorded even when loading then fails.
    win_ = win;
    if (!fileName) return false;
    // The copy of the password lives only until this call returns.
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    // The document takes the name over.
    doc_ = std::make_unique<PDFDoc>(new GWideString(fileName), viewer_, pw.get());
    return finishLoad();
}

bool PdfEnginePoppler::loadStream(VirtualMemStream* stream, WindowInfo* win, const char* password) {
    startEngine();
    win_ = win;
    // An unreadable or empty stream fails before any document is made.
    if (!stream || !stream->isOk() || stream->getLength() <= 0) return false;
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    doc_ = std::make_unique<PDFDoc>(stream, viewer_, pw.get());
    return finishLoad();
}

const char16_t* PdfEnginePoppler::getFileName() const {
    return doc_ ? doc_->getFileName() : nullptr;
}

// With no document, or one that failed, the count is 0 and every page number is rejected.
bool PdfEnginePoppler::validPageNo(int page) const {
    return page >= 1 && page <= getPageCount();
}

int PdfEnginePoppler::getPageCount() const {
    return doc_ && doc_->isOk() ? doc_->getNumPages() : 0;
}

int PdfEnginePoppler::getPageRotation(int page) const {
    return validPageNo(page) ? doc_->getPageRotate(page) : 0;
}

PageSize PdfEnginePoppler::getPageSize(int page) const {
    // An invalid page gives an empty size; the size is the crop box, not the media box.
    if (!validPageNo(page)) return {};
    return {doc_->getPageCropWidth(page), doc_->getPageCropHeight(page)};
}

RenderedBitmap* PdfEnginePoppler::renderBitmap(int page, double zoom, int rotation,
                                               AbortCheckFn abortCheck, void* abortData,
                                               const PrintOptions* printOptions) {
    // Null before a successful load.
    if (!rasteriser_ || !validPageNo(page)) return nullptr;
    Page* p = doc_->getPage(page);
    if (!p) return nullptr;
    // Page content is guarded by the page lock while it is drawn.
    std::lock_guard<Page> hold(*p);
    // The caller takes the returned bitmap, which is null when the page has no area, the zoom is
    // invalid or drawing fails.
    return rasteriser_->render(p, zoom, rotation, abortCheck, abortData, printOptions);
}

bool PdfEnginePoppler::okToPrint() const {
    return doc_ && doc_->okToPrint(true);
}

Links* PdfEnginePoppler::getLinks(int page) {
    if (!validPageNo(page)) return nullptr;
    Page* p = doc_->getPage(page);
    return p ? p->getLinks() : nullptr;
}

int PdfEnginePoppler::getLinkCount(int page) {
    Links* links = getLinks(page);
    return links ? links->getNumLinks() : 0;
}

const char* PdfEnginePoppler::getLinkType(int page, int k) {
    Links* links = getLinks(page);
    // An index outside the page's links gives null rather than a type name.
    if (!links || k < 0 || k >= links->getNumLinks()) return nullptr;
    // Only named here; starting a link's target is the caller's decision.
    ::LinkAction* action = links->getLinks()[static_cast<size_t>(k)].getAction();
    // A link without an action is named as unknown.
    switch (action ? action->getKind() : actionUnknown) {
        case actionGoTo:
            return "linkActionGoTo";
        case actionGoToR:
            return "linkActionGoToR";
        case actionLaunch:
            return "linkActionLaunch";
        case actionURI:
            return "linkActionUri";
        case actionNamed:
            return "linkActionNamed";
        case actionMovie:
            return "linkActionMovie";
        default:
            return "linkActionUnknown";
    }
}

// The media box sizes can differ from the crop box sizes used for rendering; any invalid page
// gives 0.
double PdfEnginePoppler::getPageMediaWidth(int page) const {
    return validPageNo(page) ? doc_->getPageMediaWidth(page) : 0;
}
double PdfEnginePoppler::getPageMediaHeight(int page) const {
    return validPageNo(page) ? doc_->getPageMediaHeight(page) : 0;
}
double PdfEnginePoppler::getPageCropWidth(int page) const {
    return validPageNo(page) ? doc_->getPageCropWidth(page) : 0;
}
double PdfEnginePoppler::getPageCropHeight(int page) const {
    return validPageNo(page) ? doc_->getPageCropHeight(page) : 0;
}

}  // namespace quillon
