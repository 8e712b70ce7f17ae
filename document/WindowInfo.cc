/*
 * Keeps one control's engine, views and render thread in step. Opening takes an engine and
 * subscribes to its page-change notices. Closing holds the render thread busy while the views and
 * the engine are freed. Page changes reach the views' bitmap caches and the render queue. Views
 * come from the view factory and stay owned here, so callers hold raw pointers only until freeView
 * or a close. Edits, saves and permission checks go to the engine's document and answer 0 or false
 * without one.
 */
#include "document/WindowInfo.h"

#include <algorithm>

#include "core/pdf/TPDFViewer.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfEngine.h"
#include "platform/gfx/DeviceContext.h"

namespace quillon {

WindowInfo::WindowInfo(TPDFViewer* viewer)
    : viewer_(viewer), renderThread_(std::make_unique<TRenderThread>(this)) {
    // A new control starts with no document, and the viewer hears so at once.
    if (viewer_) viewer_->DocumentClosed(0);
}

WindowInfo::~WindowInfo() {
    closeDocument();
    // The render thread goes in the body, before any other member is destroyed.
    renderThread_.reset();
}

bool WindowInfo::openEngine(std::unique_ptr<PdfEngine> engine) {
    // The open document goes first, even when the new engine turns out null.
    closeDocument();
    if (!engine) return false;
    engine_ = std::move(engine);
    watchPages();
    return true;
}

void WindowInfo::watchPages() {
    PDFDoc* doc = getDoc();
    Catalog* catalog = doc ? doc->getCatalog() : nullptr;
    // The catalog goes with the engine, and the observer with it.
    if (catalog) catalog->addPageChangeObserver([this](int page) { rerenderPage(page); });
}

bool WindowInfo::openWith(std::unique_ptr<PdfEngine> engine, bool loaded, const char16_t* title,
                          int errorCode) {
    // On a failed load the passed engine is dropped when this returns; the viewer hears the error
    // and that no document is open.
    if (!loaded) {
        if (viewer_) {
            viewer_->ShowEngineError(errorCode);
            viewer_->DocumentClosed(0);
        }
        return false;
    }
    // No close happens here; replaceWith closes the open document before calling in.
    engine_ = std::move(engine);
    watchPages();
    if (viewer_) viewer_->DocumentOpened(title);
    return true;
}

bool WindowInfo::replaceWith(std::unique_ptr<PdfEngine> engine, bool loaded, const char16_t* title,
                             int errorCode) {
    if (!loaded) {
        if (viewer_) {
            viewer_->ShowEngineError(errorCode);
            // With a document still open the viewer is not told of a close, since that document
            // stays shown.
            if (!engine_) viewer_->DocumentClosed(0);
        }
        return false;
    }
    closeDocument();
    return openWith(std::move(engine), true, title, errorCode);
}

void WindowInfo::deleteViews() {
    // The worker holds no view once the queue is empty and no render runs.
    renderThread_->clearQueue();
    renderThread_->cancelRunning();
    views_.clear();
}

bool WindowInfo::closeDocument() {
    // Without an engine nothing is torn down and no notice is sent.
    if (!engine_) return false;
    // Held still until the engine is gone, so that no render starts on a
    // document that is being freed.
    renderThread_->beginBusy();
    deleteViews();
    engine_.reset();
    renderThread_->endBusy();
    requestRepaint(false);
    if (viewer_) viewer_->DocumentClosed(0);
    return true;
}

DisplayModel* WindowInfo::createView(double width, double height, double zoom, int rotation,
                                     int mode) {
    if (!engine_ || !viewFactory_) return nullptr;
    std::unique_ptr<DisplayModel> view = viewFactory_(engine_.get(), mode, 1, this);
    if (!view || !view->isOk()) return nullptr;
    view->setScrollBarSizes(0, 0);
    view->setWindowSize(width, height);
    view->relayout(zoom, rotation);
    DisplayModel* v = view.get();
    // Listed before it goes to page 1, so that the render requests it makes
    // there find the view among this control's views.
    views_.push_back(std::move(view));
    v->goToPage(1, 0, 0);
    return v;
}

bool WindowInfo::freeView(DisplayModel* view) {
    auto it = std::find_if(views_.begin(), views_.end(),
                           [view](const auto& v) { return v.get() == view; });
    // An unknown view returns false and leaves the render queue untouched.
    if (it == views_.end()) return false;
    // The queue is cleared and the running render cancelled before the erase, so the worker holds
    // no pointer to the freed view.
    renderThread_->clearQueue();
    renderThread_->cancelRunning();
    views_.erase(it);
    return true;
}

DisplayModel* WindowInfo::getView(int k) const {
    // With two views, a k of 2 or -1 gives null.
    return k >= 0 && k < getViewCount() ? views_[static_cast<size_t>(k)].get() : nullptr;
}

bool WindowInfo::isPageCached(int page, double zoom, int rotation) {
    return findCachedBitmap(page, zoom, rotation) != nullptr;
}

BitmapCacheEntry* WindowInfo::findCachedBitmap(int page, double zoom, int rotation) {
    for (const auto& v : views_)
        if (BitmapCacheEntry* e = v->lookupCachedBitmap(page, zoom, rotation)) return e;
    return nullptr;
}

void WindowInfo::requestRepaint(bool deferred) {
    if (viewer_) viewer_->RequestRepaint(deferred);
}

bool WindowInfo::rerenderPage(int page) {
    bool all = true;
    {
        // A render of the page that runs now read what the page held before.
        LockIfAny<TRenderThread> hold(renderThread_.get());
        renderThread_->abortPage(page);
        for (const auto& v : views_)
            if (!v->dropCachedPage(page)) all = false;
    }
    // Only the first view's render is queued, after the lock is let go; the result still tells
    // whether every view dropped its bitmap.
    if (!views_.empty()) renderThread_->enqueue(page, views_.front().get());
    return all;
}

void WindowInfo::reloadPages(int first, int last) {
    // When first > last no bitmap is dropped, but each view is still rebuilt and laid out again.
    for (const auto& v : views_) {
        v->buildPageInfo();
        for (int p = first; p <= last; ++p) v->dropCachedPage(p);
        // Zooming to the current virtual zoom lays the view out again over the rebuilt page info.
        v->zoomTo(v->getZoomVirtual());
    }
}

PDFDoc* WindowInfo::getDoc() const {
    return engine_ ? engine_->getDoc() : nullptr;
}

bool WindowInfo::okToPrint() const {
    const PDFDoc* doc = getDoc();
    return doc && doc->okToPrint();
}

bool WindowInfo::okToCopy() const {
    const PDFDoc* doc = getDoc();
    return doc && doc->okToCopy();
}

bool WindowInfo::okToSave() const {
    const PDFDoc* doc = getDoc();
    return doc && doc->okToSave();
}

bool WindowInfo::okToChange() const {
    const PDFDoc* doc = getDoc();
    return doc && doc->okToChange();
}

int WindowInfo::getModCount() const {
    const PDFDoc* doc = getDoc();
    return doc ? doc->getModCount() : 0;
}

void WindowInfo::paintView(DisplayModel* view, DeviceContext* dc, int width, int height) {
    if (view) {
        view->paint(dc, width, height);
        return;
    }
    // With neither a view nor a device context nothing is painted.
    if (dc) dc->fillRect(0, 0, width, height, kBackgroundColour);
}

int64_t WindowInfo::saveAs(const std::string& fileName) {
    PDFDoc* doc = getDoc();
    if (!doc) return 0;
    const int64_t written = doc->saveAs(fileName);
    // Only a size of 0 counts as failure, and the reported error comes from the document.
    if (written == 0 && viewer_) viewer_->ShowEngineError(doc->getErrorCode());
    return written;
}

int WindowInfo::addTextWatermark(int first, int last, const GString* text, int opacity, int size,
                                 int angle, bool back, int x, int y) {
    PDFDoc* doc = getDoc();
    if (!doc) return 0;
    const int result = doc->addTextWatermark(first, last, text, opacity, size, angle, back, x, y);
    // The repaint comes whenever a document exists, whatever result the edit gives.
    requestRepaint(false);
    return result;
}

int WindowInfo::stampImage(int first, int last, Object* imageStream, double x, double y,
                           double width, double height, const char* procSet) {
    PDFDoc* doc = getDoc();
    if (!doc) return 0;
    const int result = doc->addImage(first, last, imageStream, x, y, width, height, procSet);
    requestRepaint(false);
    return result;
}

int WindowInfo::convertPagesToGray(int first, int last) {
    PDFDoc* doc = getDoc();
    if (!doc) return 0;
    const int result = doc->convertToGray(first, last);
    requestRepaint(false);
    return result;
}

void WindowInfo::pageToDevice(int page, double* x, double* y, int rotation, double dpi) const {
    PDFDoc* doc = getDoc();
    Page* p = doc ? doc->getPage(page) : nullptr;
    // A missing page or output pointer leaves x and y unchanged.
    if (!p || !x || !y) return;
    double m[6];
    p->getDefaultCTM(m, dpi, dpi, rotation, true, true);
    // Both inputs are copied first so the y formula uses the untransformed x. The matrix maps (x,
    // y) to (m0 x + m2 y + m4, m1 x + m2… m3 y + m5). The 0.5 makes a truncation of the result
    // round to nearest: 10.6 gives 11.1, which truncates to 11.
    const double ux = *x, uy = *y;
    *x = m[0] * ux + m[2] * uy + m[4] + 0.5;
    *y = m[1] * ux + m[3] * uy + m[5] + 0.5;
}

}  // namespace quillon
