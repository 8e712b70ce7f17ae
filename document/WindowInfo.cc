#include "document/WindowInfo.h"

#include <algorithm>

#include "core/pdf/TPDFViewer.h"
#include "document/PdfEngine.h"

namespace quillon {

WindowInfo::WindowInfo(TPDFViewer* viewer)
    : viewer_(viewer), renderThread_(std::make_unique<TRenderThread>(this)) {
    if (viewer_) viewer_->DocumentClosed(0);
}

WindowInfo::~WindowInfo() {
    closeDocument();
    renderThread_.reset();
}

bool WindowInfo::openEngine(std::unique_ptr<PdfEngine> engine) {
    closeDocument();
    if (!engine) return false;
    engine_ = std::move(engine);
    return true;
}

bool WindowInfo::openWith(std::unique_ptr<PdfEngine> engine, bool loaded, const char16_t* title,
                          int errorCode) {
    if (!loaded) {
        if (viewer_) {
            viewer_->ShowEngineError(errorCode);
            viewer_->DocumentClosed(0);
        }
        return false;
    }
    engine_ = std::move(engine);
    if (viewer_) viewer_->DocumentOpened(title);
    return true;
}

void WindowInfo::deleteViews() {
    // The worker holds no view once the queue is empty and no render runs.
    renderThread_->clearQueue();
    renderThread_->cancelRunning();
    views_.clear();
}

bool WindowInfo::closeDocument() {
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
    if (it == views_.end()) return false;
    renderThread_->clearQueue();
    renderThread_->cancelRunning();
    views_.erase(it);
    return true;
}

DisplayModel* WindowInfo::getView(int k) const {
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
    for (const auto& v : views_)
        if (!v->dropCachedPage(page)) all = false;
    if (!views_.empty()) renderThread_->enqueue(page, views_.front().get());
    return all;
}

void WindowInfo::reloadPages(int first, int last) {
    for (const auto& v : views_) {
        v->buildPageInfo();
        for (int p = first; p <= last; ++p) v->dropCachedPage(p);
        v->zoomTo(v->getZoomVirtual());
    }
}

}  // namespace quillon
