/*
 * Opens a PDFDoc from a file name or a memory stream, then asks the rendering engine for a
 * PageRenderer over it. Page counts, sizes, rotation and permission are read from the document,
 * while bitmaps and links come from the renderer. Every per-page query first goes through
 * validPageNo, which counts pages only for a document that opened well. Before a load, or after a
 * failed one, each page therefore answers 0, an empty size or null.
 */
#include "document/PdfDocEngine.h"

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/VirtualMemStream.h"
#include "document/PDFDoc.h"
#include "document/RenderingEngine.h"

namespace quillon {

PdfDocEngine::PdfDocEngine(TPDFViewer* viewer, RenderingEngine* engine, AuthPrompt prompt)
    : viewer_(viewer), engine_(engine), prompt_(std::move(prompt)) {}

PdfDocEngine::~PdfDocEngine() {
    // The renderer reads the document: it goes first.
    renderer_.reset();
    doc_.reset();
}

// A document that is not ok fails the load but stays in doc_, so getDoc can still report its
// error. With no engine the load succeeds without a renderer, and renderBitmap and getLinks then
// return null.
bool PdfDocEngine::finishLoad() {
    if (!doc_->isOk()) return false;
    if (!engine_) return true;
    // The library opens the document with whatever opened ours, a password
    // typed at the prompt included.
    renderer_ = engine_->makeRenderer(doc_.get());
    return renderer_ != nullptr;
}

bool PdfDocEngine::load(const char16_t* fileName, WindowInfo*, const char* password) {
    if (!fileName) return false;
    // The password's GString lives only until load returns; a null password passes null on.
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    // The document takes the name over.
    doc_ = std::make_unique<PDFDoc>(new GWideString(fileName), viewer_, pw.get(), prompt_, engine_);
    return finishLoad();
}

bool PdfDocEngine::loadStream(VirtualMemStream* stream, WindowInfo*, const char* password) {
    // Held for the call: the document takes a reference of its own, and a
    // stream nobody else holds goes when it is refused, never stays behind.
    const Retained<VirtualMemStream> hold(stream);
    // A refused stream leaves doc_ as it was before the call.
    if (!stream || !stream->isOk() || stream->getLength() <= 0) return false;
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    doc_ = std::make_unique<PDFDoc>(stream, viewer_, pw.get(), prompt_, engine_);
    return finishLoad();
}

const char16_t* PdfDocEngine::getFileName() const {
    return doc_ ? doc_->getFileName() : nullptr;
}

// Pages count from 1: with 3 pages, 1 to 3 pass and 0 and 4 fail.
bool PdfDocEngine::validPageNo(int page) const {
    return page >= 1 && page <= getPageCount();
}

int PdfDocEngine::getPageCount() const {
    return doc_ && doc_->isOk() ? doc_->getNumPages() : 0;
}

int PdfDocEngine::getPageRotation(int page) const {
    return validPageNo(page) ? doc_->getPageRotate(page) : 0;
}

PageSize PdfDocEngine::getPageSize(int page) const {
    if (!validPageNo(page)) return {};
    // The crop box, not the media box, gives the size.
    return {doc_->getPageCropWidth(page), doc_->getPageCropHeight(page)};
}

RenderedBitmap* PdfDocEngine::renderBitmap(int page, double zoom, int rotation,
                                           AbortCheckFn abortCheck, void* abortData,
                                           const PrintOptions* printOptions) {
    // Null without a renderer (no engine, no load) or for a page out of range.
    if (!renderer_ || !validPageNo(page)) return nullptr;
    Page* p = doc_->getPage(page);
    return p ? renderer_->renderBitmap(p, zoom, rotation, abortCheck, abortData, printOptions)
             : nullptr;
}

bool PdfDocEngine::okToPrint() const {
    return doc_ && doc_->okToPrint(true);
}

TextSource* PdfDocEngine::getTextSource() const {
    return doc_ && doc_->isOk() ? doc_->getTextSource() : nullptr;
}

const PageLinks* PdfDocEngine::getLinks(int page) {
    if (!renderer_ || !validPageNo(page)) return nullptr;
    Page* p = doc_->getPage(page);
    return p ? renderer_->getLinks(p) : nullptr;
}

// Goes through getLinks, so counting also builds the page's links on first use.
int PdfDocEngine::getLinkCount(int page) {
    const PageLinks* links = getLinks(page);
    return links ? static_cast<int>(links->size()) : 0;
}

const char* PdfDocEngine::getLinkType(int page, int k) {
    const PageLinks* links = getLinks(page);
    // k is checked against the list itself: with 2 links, only 0 and 1 give a name.
    if (!links || k < 0 || k >= static_cast<int>(links->size())) return nullptr;
    // Only named here; following a link is the view's decision.
    return PageLink::kindName((*links)[static_cast<size_t>(k)].kind);
}

// Each of these four gives 0 for a page out of range.
double PdfDocEngine::getPageMediaWidth(int page) const {
    return validPageNo(page) ? doc_->getPageMediaWidth(page) : 0;
}
double PdfDocEngine::getPageMediaHeight(int page) const {
    return validPageNo(page) ? doc_->getPageMediaHeight(page) : 0;
}
double PdfDocEngine::getPageCropWidth(int page) const {
    return validPageNo(page) ? doc_->getPageCropWidth(page) : 0;
}
double PdfDocEngine::getPageCropHeight(int page) const {
    return validPageNo(page) ? doc_->getPageCropHeight(page) : 0;
}

}  // namespace quillon
