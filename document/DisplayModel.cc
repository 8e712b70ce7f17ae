/*
 * Lays out a document's pages on a scrollable canvas and tracks which parts of them fall in the
 * window. buildPageInfo fills one record per page from the engine. relayout turns the virtual zoom
 * (a percentage or a fit mode) into a real zoom and places the shown pages in rows of
 * columnsFromDisplayMode() pages, and recalcVisibleParts intersects them with the scrolled draw
 * area. The navigation and scroll methods then queue the visible pages for the render thread,
 * update the host's scroll bars and ask for a repaint. The page records and a fixed-size bitmap
 * cache are shared with the render thread; the cache, the swap of the records and the shown and
 * visible flags are changed under that thread's lock.
 */
#include "document/DisplayModel.h"

#include <algorithm>
#include <cmath>

#include "core/pdf/TPDFViewer.h"
#include "document/TRenderThread.h"
#include "document/WindowInfo.h"
#include "platform/gfx/DeviceContext.h"

namespace quillon {

namespace {

// Used when an out-of-range zoom arrives before any valid zoom was set.
constexpr double kDefaultZoom = 100;
// Start value of the minimum search in fit modes, and the answer for a page without a size; the
// final clamp to kMaxZoom keeps it out of the layout.
constexpr double kNoShownPageZoom = 999999;

// A size from outside: not a number or negative counts as nothing.
double sanitizeSize(double v) {
    // NaN, infinities, zero and negative values all become 0, so the draw area can never go
    // negative or non-finite.
    return std::isfinite(v) && v > 0 ? v : 0;
}

TPDFViewer* viewerOf(WindowInfo* win) {
    return win ? win->getViewer() : nullptr;
}

}  // namespace

// Expects page and columns of at least 1. With 2 columns, pages 5 and 6 both give 5, and page 1
// gives 1.
int firstPageInRow(int page, int columns) {
    return columns * ((page - 1) / columns) + 1;
}

// Example: a page rotated 90 viewed at 180 normalises to 270, so width and height are swapped.
DoubleSize pageSizeAfterRotation(const PdfPageInfo& r, int viewRotation) {
    const int rot = normalizeRotation(r.rotation + viewRotation);
    if (rot == 90 || rot == 270) return {r.pageHeight, r.pageWidth};
    return {r.pageWidth, r.pageHeight};
}

DisplayModel::DisplayModel(PdfEngine* engine, int displayMode, int startPage, WindowInfo* win)
    : engine_(engine), win_(win), displayMode_(displayMode) {
    // An invalid start page falls back to 1; with no engine the model is not ok, since no pages
    // get built.
    startPage_ = engine_ && engine_->validPageNo(startPage) ? startPage : 1;
    if (!buildPageInfo()) ok_ = false;
}

DisplayModel::~DisplayModel() {
    clearBitmapCache();
}

void DisplayModel::paint(DeviceContext* dc, int width, int height) {
    if (dc) dc->fillRect(0, 0, width, height, WindowInfo::kBackgroundColour);
}

int DisplayModel::getPageCount() const {
    return engine_ ? engine_->getPageCount() : 0;
}

// Pages are 1-based while records are 0-based. The crop box is taken as centred in the media box,
// so each offset is half the size difference.
bool DisplayModel::buildPageInfo() {
    std::vector<PdfPageInfo> pages;
    if (engine_) {
        const int n = engine_->getPageCount();
        // A zero or negative count leaves the vector empty and the model not ok.
        if (n > 0) pages.resize(static_cast<size_t>(n));
        for (int p = 1; p <= n; ++p) {
            PdfPageInfo& r = pages[static_cast<size_t>(p - 1)];
            const PageSize crop = engine_->getPageSize(p);
            r.pageWidth = crop.width;
            r.pageHeight = crop.height;
            r.cropOffsetX = (engine_->getPageMediaWidth(p) - crop.width) / 2;
            r.cropOffsetY = (engine_->getPageMediaHeight(p) - crop.height) / 2;
            r.rotation = engine_->getPageRotation(p);
            r.shown = isContinuousMode() || p == startPage_ ||
                      (displayMode_ == kFacing && p == startPage_ + 1);
        }
    }
    // The records are built aside and swapped in under the lock, so the render thread never sees a
    // half-filled vector.
    lockCache();
    pages_.swap(pages);
    unlockCache();
    return !pages_.empty();
}

// Checks both the engine's page range and the record count, since either may be smaller.
PdfPageInfo* DisplayModel::getPageInfo(int page) {
    if (!engine_ || !engine_->validPageNo(page) || page > static_cast<int>(pages_.size()))
        return nullptr;
    return &pages_[static_cast<size_t>(page - 1)];
}

bool DisplayModel::isPageShown(int page) {
    const PdfPageInfo* r = getPageInfo(page);
    return r && r->shown;
}

bool DisplayModel::isPageVisible(int page) {
    const PdfPageInfo* r = getPageInfo(page);
    return r && r->visible;
}

bool DisplayModel::isPageOrNeighbourVisible(int page) {
    // Read by the worker: the records only, not the engine.
    const int n = static_cast<int>(pages_.size());
    // Neighbours outside 1..n are skipped, so the first and last pages check only two records.
    for (int p = page - 1; p <= page + 1; ++p)
        if (p >= 1 && p <= n && pages_[static_cast<size_t>(p - 1)].visible) return true;
    return false;
}

void DisplayModel::setScrollBarSizes(double horizontalBarHeight, double verticalBarWidth) {
    // The arguments come in the other order than they are stored: width is the vertical bar's
    // width, height the horizontal bar's height. setWindowSize must follow for the draw area to
    // include them.
    scrollBarSizes_ = {sanitizeSize(verticalBarWidth), sanitizeSize(horizontalBarHeight)};
}

void DisplayModel::setWindowSize(double width, double height) {
    windowSize_ = {sanitizeSize(width), sanitizeSize(height)};
    // The draw area is the window less the bars, floored at 0.
    drawArea_ = {std::max(0.0, windowSize_.width - scrollBarSizes_.width),
                 std::max(0.0, windowSize_.height - scrollBarSizes_.height)};
}

// An invalid zoom keeps the previous virtual zoom, which may itself be a fit mode and then takes
// the fit path below. In fit modes the real zoom is the smallest of the shown pages' fits, so
// every shown page fits.
void DisplayModel::setZoomVirtual(double zoom) {
    const bool fit = zoom == kZoomFitPage || zoom == kZoomFitWidth;
    if (!fit && !(zoom >= kMinZoom && zoom <= kMaxZoom))
        zoom = zoomVirtual_ == kZoomInvalid ? kDefaultZoom : zoomVirtual_;
    zoomVirtual_ = zoom;
    if (zoom != kZoomFitPage && zoom != kZoomFitWidth) {
        zoomReal_ = zoom;
        return;
    }
    double real = kNoShownPageZoom;
    for (int p = 1; p <= static_cast<int>(pages_.size()); ++p)
        if (pages_[static_cast<size_t>(p - 1)].shown)
            real = std::min(real, zoomRealFromVirtualForPage(zoom, p));
    // A window too small to show anything, or no page shown, still lays out
    // finite pages.
    zoomReal_ = std::clamp(real, kMinFitZoom, kMaxZoom);
}

double DisplayModel::zoomRealFromVirtualForPage(double zoom, int page) {
    if (page < 1 || page > static_cast<int>(pages_.size())) return zoom;
    const DoubleSize s = pageSizeAfterRotation(pages_[static_cast<size_t>(page - 1)], rotation_);
    const int columns = columnsFromDisplayMode();
    // The width of one column, in whole pixels, after the borders and the gaps between columns.
    const double widthAvail = std::trunc(
        (drawArea_.width - kBorderLeft - kBorderRight - kColumnGap * (columns - 1)) / columns);
    const double heightAvail = drawArea_.height - kBorderTop - kBorderBottom;
    if (zoom != kZoomFitPage && zoom != kZoomFitWidth) return zoom;
    // A page without a size cannot be fitted; it does not limit the zoom.
    if (!(s.width > 0) || !(s.height > 0)) return kNoShownPageZoom;
    // Zooms are percentages: a 600-pixel column and a 612-point page give about 98. Fit page also
    // takes the height fit, whichever is smaller.
    const double fitWidth = widthAvail * 100 / s.width;
    if (zoom == kZoomFitWidth) return fitWidth;
    return std::min(fitWidth, heightAvail * 100 / s.height);
}

void DisplayModel::relayout(double zoom, int rotation) {
    if (pages_.empty()) return;
    rotation_ = normalizeRotation(rotation);
    const double oldZoom = zoomReal_;
    setZoomVirtual(zoom);
    // Keeps the horizontal position proportional: scrollX 200 at zoom 100 becomes 400 at zoom 200.
    scrollX_ = oldZoom != 0 ? scrollX_ * zoomReal_ / oldZoom : 0;

    const int columns = columnsFromDisplayMode();
    double x = kBorderLeft, y = kBorderTop, rowHeight = 0, areaWidth = 0;
    int columnsLeft = columns;
    PdfPageInfo* last = nullptr;
    for (PdfPageInfo& r : pages_) {
        if (!r.shown) continue;
        const DoubleSize s = pageSizeAfterRotation(r, rotation_);
        // Sizes are rounded to whole pixels. Each row is as tall as its tallest page; the row ends
        // after `columns` shown pages, and x then returns to the left border.
        r.currentWidth = std::trunc(s.width * zoomReal_ * 0.01 + 0.5);
        r.currentHeight = std::trunc(s.height * zoomReal_ * 0.01 + 0.5);
        rowHeight = std::max(rowHeight, r.currentHeight);
        r.currentX = x;
        r.currentY = y;
        x += r.currentWidth + kColumnGap;
        last = &r;
        if (--columnsLeft == 0) {
            y += rowHeight + kRowGap;
            areaWidth = std::max(areaWidth, x - kColumnGap + kBorderRight);
            rowHeight = 0;
            x = kBorderLeft;
            columnsLeft = columns;
        }
    }
    // A last row holding fewer pages than columns still adds its height and counts toward the
    // width; last is set because at least one page was placed.
    if (columnsLeft < columns) {
        y += rowHeight + kRowGap;
        areaWidth = std::max(areaWidth, x + last->currentWidth + kBorderRight);
    }

    // A canvas narrower than the draw area is centred, each page is centred in its column, and
    // horizontal scrolling is reset and disabled by widening the canvas to the draw area.
    if (areaWidth < drawArea_.width) {
        scrollX_ = 0;
        const double columnWidth = std::trunc(
            (areaWidth - kBorderLeft - kBorderRight - kColumnGap * (columns - 1)) / columns);
        const double origin = kBorderLeft + (drawArea_.width - areaWidth) / 2;
        int k = 0;
        for (PdfPageInfo& r : pages_) {
            if (!r.shown) continue;
            r.currentX =
                origin + k * (columnWidth + kColumnGap) + (columnWidth - r.currentWidth) / 2;
            if (++k == columns) k = 0;
        }
        areaWidth = drawArea_.width;
    }
    // When the view's right edge would pass the canvas end, the scroll is pulled back so the view
    // ends at the canvas edge, or to 0.
    if (drawArea_.width - (areaWidth - scrollX_) > 0)
        scrollX_ = std::max(0.0, areaWidth - drawArea_.width);

    double areaHeight = kBorderTop + y - kRowGap;
    // A canvas shorter than the draw area has every shown page moved down so the pages sit centred
    // vertically.
    if (areaHeight < drawArea_.height) {
        const double down = kBorderTop + (drawArea_.height - areaHeight) / 2;
        for (PdfPageInfo& r : pages_)
            if (r.shown) r.currentY += down;
        areaHeight = drawArea_.height;
    }
    canvasSize_ = {areaWidth, areaHeight};
    if (TPDFViewer* v = viewerOf(win_)) v->ZoomChanged(std::trunc(zoomReal_));
}

// Intersects each shown page with the viewport in integer canvas pixels, under the lock because
// the render thread reads these fields. bitmapX/Y is the offset inside the page and screenX/Y the
// position in the window. Example: page at x 10, width 500, scrollX 100, view width 300 gives
// bitmapX 90, bitmapDx 300, screenX 0.
void DisplayModel::recalcVisibleParts() {
    const int wx = static_cast<int>(scrollX_), wy = static_cast<int>(scrollY_);
    const int ww = static_cast<int>(drawArea_.width), wh = static_cast<int>(drawArea_.height);
    lockCache();
    for (PdfPageInfo& r : pages_) {
        if (!r.shown) continue;
        const int px = static_cast<int>(r.currentX), py = static_cast<int>(r.currentY);
        const int pw = static_cast<int>(r.currentWidth), ph = static_cast<int>(r.currentHeight);
        const int x0 = std::max(px, wx), x1 = std::min(px + pw, wx + ww);
        const int y0 = std::max(py, wy), y1 = std::min(py + ph, wy + wh);
        // Touching edges count as visible, with a zero-size part. Pages not shown keep their old
        // flag; setStartPage and changeDisplayMode clear it.
        if (x0 > x1 || y0 > y1) {
            r.visible = false;
            continue;
        }
        r.visible = true;
        r.bitmapX = x0 - px;
        r.bitmapY = y0 - py;
        r.bitmapDx = x1 - x0;
        r.bitmapDy = y1 - y0;
        r.screenX = x0 - wx;
        r.screenY = y0 - wy;
        r.cropOffsetXPx = r.cropOffsetX * zoomReal_ * 0.01;
        r.cropOffsetYPx = r.cropOffsetY * zoomReal_ * 0.01;
    }
    unlockCache();
}

// The first visible page is current, or 1 when none is. In facing mode, its right-hand neighbour
// on the same row takes over when it starts left of the view's middle and reaches past the draw
// width.
int DisplayModel::getCurrentPageNo() {
    const int n = static_cast<int>(pages_.size());
    for (int p = 1; p <= n; ++p) {
        const PdfPageInfo& r = pages_[static_cast<size_t>(p - 1)];
        if (!r.visible) continue;
        if (isFacingMode() && p < n) {
            const PdfPageInfo& next = pages_[static_cast<size_t>(p)];
            if (next.currentY == r.currentY &&
                next.currentX + next.currentWidth > drawArea_.width &&
                next.currentX < scrollX_ + drawArea_.width / 2)
                return p + 1;
        }
        return p;
    }
    return 1;
}

void DisplayModel::updateScrollBars() {
    TPDFViewer* v = viewerOf(win_);
    if (!v) return;
    ScrollInfo h, vert;
    h.mask = vert.mask = ScrollInfo::kRange | ScrollInfo::kPage | ScrollInfo::kPos;
    // With a canvas larger than the view the bar spans the canvas, one page being the view's size.
    // Otherwise a page equal to the range leaves nothing to scroll. Single page at fit page
    // instead scrolls by page number.
    if (static_cast<int>(drawArea_.width) < static_cast<int>(canvasSize_.width)) {
        h.pos = static_cast<int>(scrollX_);
        h.max = static_cast<int>(canvasSize_.width) - 1;
        h.page = static_cast<unsigned>(drawArea_.width);
    } else {
        h.max = 100;
        h.page = 100;
    }
    if (static_cast<int>(drawArea_.height) < static_cast<int>(canvasSize_.height)) {
        vert.pos = static_cast<int>(scrollY_);
        vert.max = static_cast<int>(canvasSize_.height) - 1;
        vert.page = static_cast<unsigned>(drawArea_.height);
    } else if (displayMode_ == kSinglePage && zoomVirtual_ == kZoomFitPage) {
        vert.pos = getCurrentPageNo() - 1;
        vert.max = getPageCount() - 1;
        vert.page = 1;
    } else {
        vert.max = 100;
        vert.page = 100;
    }
    // Bar 0 is the horizontal bar and bar 1 the vertical one.
    v->SetScrollRange(&h, 0);
    v->SetScrollRange(&vert, 1);
}

void DisplayModel::setStartPage(int page) {
    startPage_ = page;
    const int columns = columnsFromDisplayMode();
    lockCache();
    for (int p = 1; p <= static_cast<int>(pages_.size()); ++p) {
        PdfPageInfo& r = pages_[static_cast<size_t>(p - 1)];
        // Outside continuous mode only the row starting at page is shown. All visible flags are
        // cleared so no page of the old row stays queued; the relayout then recomputes a fit zoom
        // for the new pages.
        r.shown = isContinuousMode() || (p >= page && p < page + columns);
        r.visible = false;
    }
    unlockCache();
    relayout(zoomVirtual_, rotation_);
}

// The scroll position that puts the page's right edge at the view's right edge when the page
// reaches past the draw width, else the page's own x. Example: x 500, width 600, draw width 800
// gives 200.
double DisplayModel::pageLeftEdge(const PdfPageInfo& r) const {
    const double d = std::trunc(r.currentX + r.currentWidth - drawArea_.width);
    return d <= 0 ? r.currentX : r.currentX - d;
}

void DisplayModel::goToPage(int page, int yOffset, int xPos) {
    // An invalid page changes nothing but still reports the current page to the host.
    if (page < 1 || page > static_cast<int>(pages_.size()) || !engine_ ||
        !engine_->validPageNo(page)) {
        notifyPageChanged();
        return;
    }
    // The page is laid out first, so that its position is the one it will
    // have (in single and facing modes it may not have been shown before).
    if (!isContinuousMode()) setStartPage(page);
    const PdfPageInfo& r = pages_[static_cast<size_t>(page - 1)];
    // -1 keeps the horizontal position in every mode. A position measured
    // from a centred page stays within the canvas, so that the view does not
    // scroll off the pages it shows.
    if (xPos != -1) {
        scrollX_ = isFacingMode() ? std::trunc(pageLeftEdge(r) + xPos) : xPos;
        scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, canvasSize_.width - drawArea_.width));
    }
    // In continuous mode yOffset is measured from the page's top; otherwise only its row is laid
    // out, so it is the scroll itself. getPageScrollOffset returns the same offsets.
    scrollY_ = isContinuousMode() ? r.currentY - kBorderTop + yOffset : yOffset;
    // Visible parts must be recomputed before pages are queued and the bars set.
    recalcVisibleParts();
    queueVisiblePages();
    updateScrollBars();
    requestRepaint(true);
    notifyPageChanged();
}

bool DisplayModel::goToNextPage(int yOffset) {
    const int columns = columnsFromDisplayMode();
    const int current = getCurrentPageNo();
    // Goes to the first page of the next row: with 2 columns, current page 3 gives 5. It fails
    // past the last page.
    const int target = firstPageInRow(current + columns, columns);
    if (target > getPageCount() || target == firstPageInRow(current, columns)) return false;
    goToPage(target, yOffset, -1);
    return true;
}

bool DisplayModel::goToPrevPage(int yOffset) {
    const int columns = columnsFromDisplayMode();
    const int current = getCurrentPageNo();
    // Moves back by one row's worth of pages; it fails while on the first row.
    if (current <= columns) return false;
    goToPage(current - columns, yOffset, -1);
    return true;
}

bool DisplayModel::goToLastPage() {
    const int target = firstPageInRow(getPageCount(), columnsFromDisplayMode());
    if (target < 1 || getCurrentPageNo() == target) return false;
    goToPage(target, 0, -1);
    return true;
}

bool DisplayModel::goToFirstPage() {
    // Nothing to do when the view is already at the top, or when the start page is already 1.
    if (isContinuousMode() ? scrollY_ == 0 : startPage_ == 1) return false;
    goToPage(1, 0, -1);
    return true;
}

// The shared tail of every scroll; the host hears of a page change only when the current page
// differs from pageBefore.
void DisplayModel::showScrolled(int pageBefore, bool updateBars, bool deferredRepaint) {
    recalcVisibleParts();
    queueVisiblePages();
    if (updateBars) updateScrollBars();
    if (getCurrentPageNo() != pageBefore) notifyPageChanged();
    requestRepaint(deferredRepaint);
}

void DisplayModel::scrollXTo(double x) {
    const int before = getCurrentPageNo();
    // Not clamped here; scrollXBy clamps before calling.
    scrollX_ = x;
    // A page that a horizontal scroll brings into view is rendered as well.
    showScrolled(before, true, false);
}

void DisplayModel::scrollXBy(double dx) {
    const double target =
        std::clamp(scrollX_ + dx, 0.0, std::max(0.0, canvasSize_.width - drawArea_.width));
    if (target != scrollX_) scrollXTo(target);
}

void DisplayModel::scrollYTo(double y) {
    const int before = getCurrentPageNo();
    scrollY_ = y;
    // The scroll bars are the caller's.
    showScrolled(before, false, false);
}

void DisplayModel::scrollYBy(double dy, bool changePage) {
    // Zero and non-finite steps are ignored.
    if (dy == 0 || !std::isfinite(dy)) return;
    if (!isContinuousMode() && changePage) {
        // Scrolling up from the top of a single or facing view goes to the previous row and
        // scrolls to that page's bottom. Example: height 1100 and a draw height of 800 give an
        // offset of 300.
        if (dy < 0 && scrollY_ == 0 && startPage_ > 1) {
            const PdfPageInfo* prev = getPageInfo(startPage_ - columnsFromDisplayMode());
            double prevHeight = 0;
            if (prev) {
                // The previous page's height at this zoom, before it is laid out.
                prevHeight = std::trunc(
                    pageSizeAfterRotation(*prev, rotation_).height * zoomReal_ * 0.01 + 0.5);
            }
            goToPrevPage(static_cast<int>(std::max(0.0, prevHeight - drawArea_.height)));
            return;
        }
        // Scrolling down once the bottom is reached goes to the next row's top.
        if (dy > 0 && startPage_ < getPageCount() &&
            drawArea_.height + scrollY_ >= canvasSize_.height) {
            goToNextPage(0);
            return;
        }
    }
    // Otherwise the scroll is clamped to the canvas, and a step that moves nothing returns without
    // repainting.
    const double target =
        std::clamp(scrollY_ + dy, 0.0, std::max(0.0, canvasSize_.height - drawArea_.height));
    if (target == scrollY_) return;
    const int before = getCurrentPageNo();
    scrollY_ = target;
    showScrolled(before, true, false);
}

void DisplayModel::zoomTo(double zoom) {
    // The current page is taken before the relayout moves the pages, and shown again from its top.
    const int current = getCurrentPageNo();
    relayout(zoom, rotation_);
    goToPage(current, 0, -1);
}

void DisplayModel::setRotation(int rotation) {
    if (!isValidRotation(rotation)) return;
    const int current = getCurrentPageNo();
    relayout(zoomVirtual_, normalizeRotation(rotation));
    goToPage(current, 0, -1);
}

void DisplayModel::changeDisplayMode(int mode) {
    // The canvas refuses other modes; a host that reaches the model anyway
    // changes nothing.
    if (mode < kSinglePage || mode > kContinuousFacing) return;
    if (mode != displayMode_) {
        displayMode_ = mode;
        const int current = getCurrentPageNo();
        if (isContinuousMode()) {
            lockCache();
            for (PdfPageInfo& r : pages_) {
                r.shown = true;
                r.visible = false;
            }
            unlockCache();
            relayout(zoomVirtual_, rotation_);
        }
        goToPage(current, 0, -1);
    }
    if (TPDFViewer* v = viewerOf(win_)) v->DisplayModeChanged(mode);
}

void DisplayModel::changeWindowSize(double width, double height) {
    const int before = getCurrentPageNo();
    setWindowSize(width, height);
    relayout(zoomVirtual_, rotation_);
    // The repaint is deferred here, unlike the scroll methods.
    showScrolled(before, true, true);
}

// Returns offsets relative to the current page, the inverse of how goToPage places it: horizontal
// from pageLeftEdge in facing mode, vertical from the page's top in continuous mode.
void DisplayModel::getPageScrollOffset(int* x, int* y) {
    const PdfPageInfo* r = getPageInfo(getCurrentPageNo());
    double ox = scrollX_, oy = scrollY_;
    if (r && isFacingMode()) ox = scrollX_ - pageLeftEdge(*r);
    if (r && isContinuousMode()) oy = scrollY_ - (r->currentY - kBorderTop);
    if (x) *x = static_cast<int>(ox);
    if (y) *y = static_cast<int>(oy);
}

// Takes window coordinates with inclusive edges; returns 0 when no visible page part holds the
// point.
int DisplayModel::getPageNoByPoint(double x, double y) {
    for (int p = 1; p <= static_cast<int>(pages_.size()); ++p) {
        const PdfPageInfo& r = pages_[static_cast<size_t>(p - 1)];
        if (!r.shown || !r.visible) continue;
        if (x >= r.screenX && x <= r.screenX + r.bitmapDx && y >= r.screenY &&
            y <= r.screenY + r.bitmapDy)
            return p;
    }
    return 0;
}

void DisplayModel::notifyPageChanged() {
    if (TPDFViewer* v = viewerOf(win_)) v->PageChanged(getCurrentPageNo(), getPageCount());
}

void DisplayModel::requestRepaint(bool deferred) {
    if (TPDFViewer* v = viewerOf(win_)) v->RequestRepaint(deferred);
}

// Without a render thread there is no locking.
void DisplayModel::lockCache() {
    if (win_ && win_->getRenderThread()) win_->getRenderThread()->lock();
}

void DisplayModel::unlockCache() {
    if (win_ && win_->getRenderThread()) win_->getRenderThread()->unlock();
}

// A match needs the same page, exactly the same zoom and the normalised rotation; the first match
// in slot order wins.
BitmapCacheEntry* DisplayModel::lookupCachedBitmap(int page, double zoom, int rotation) {
    rotation = normalizeRotation(rotation);
    lockCache();
    BitmapCacheEntry* found = nullptr;
    for (int k = 0; k < cacheCount_ && !found; ++k) {
        BitmapCacheEntry* e = cache_[static_cast<size_t>(k)].get();
        if (e->page == page && e->zoom == zoom && e->rotation == rotation) found = e;
    }
    unlockCache();
    return found;
}

bool DisplayModel::isBitmapCached(int page, double zoom, int rotation) {
    return lookupCachedBitmap(page, zoom, rotation) != nullptr;
}

void DisplayModel::addCachedBitmap(int page, double zoom, int rotation,
                                   std::unique_ptr<RenderedBitmap> bitmap, double renderMs) {
    // The entry is built before locking, so the lock is held only while storing it.
    auto entry = std::make_unique<BitmapCacheEntry>();
    entry->view = this;
    entry->page = page;
    entry->zoom = zoom;
    entry->rotation = normalizeRotation(rotation);
    entry->bitmap = std::move(bitmap);
    entry->renderMs = renderMs;
    lockCache();
    // Slots fill in order until full. After that the entry in slot cacheNext_ is destroyed and
    // replaced, and cacheNext_ moves round cyclically.
    if (cacheCount_ < kCacheSize) {
        cache_[static_cast<size_t>(cacheCount_++)] = std::move(entry);
    } else {
        cache_[static_cast<size_t>(cacheNext_)] = std::move(entry);
        cacheNext_ = (cacheNext_ + 1) % kCacheSize;
    }
    unlockCache();
}

// Compacts the kept entries to the front in their order: [A, B, C] with B matching becomes [A, C]
// and a count of 2. Returns whether anything was removed.
template <typename Pred>
bool DisplayModel::dropCachedIf(Pred pred) {
    lockCache();
    int kept = 0;
    for (int k = 0; k < cacheCount_; ++k) {
        auto& slot = cache_[static_cast<size_t>(k)];
        if (pred(*slot)) {
            slot.reset();
        } else {
            cache_[static_cast<size_t>(kept++)] = std::move(slot);
        }
    }
    const bool dropped = kept < cacheCount_;
    cacheCount_ = kept;
    unlockCache();
    return dropped;
}

bool DisplayModel::dropCachedPage(int page) {
    return dropCachedIf([page](const BitmapCacheEntry& e) { return e.page == page; });
}

bool DisplayModel::dropCachedView(DisplayModel* view) {
    return dropCachedIf([view](const BitmapCacheEntry& e) { return e.view == view; });
}

// Resets every slot, not only the counted ones.
void DisplayModel::clearBitmapCache() {
    lockCache();
    for (auto& slot : cache_) slot.reset();
    cacheCount_ = 0;
    unlockCache();
}

int DisplayModel::getCacheCount() {
    lockCache();
    const int n = cacheCount_;
    unlockCache();
    return n;
}

BitmapCacheEntry* DisplayModel::getCacheSlot(int k) {
    lockCache();
    // An index outside the filled slots gives null.
    BitmapCacheEntry* e =
        k >= 0 && k < cacheCount_ ? cache_[static_cast<size_t>(k)].get() : nullptr;
    unlockCache();
    return e;
}

void DisplayModel::requestPageRender(int page) {
    // Without a render thread nothing is queued.
    if (win_ && win_->getRenderThread()) win_->getRenderThread()->enqueue(page, this);
}

// Queues every visible page, already cached or not.
void DisplayModel::queueVisiblePages() {
    for (int p = 1; p <= static_cast<int>(pages_.size()); ++p)
        if (pages_[static_cast<size_t>(p - 1)].visible) requestPageRender(p);
}

}  // namespace quillon
