/*
 * The renderer-side view: it maps page points to window pixels through the page's default
 * transform at the real zoom, finds and runs links, paints page frames and cached bitmaps, and
 * drives the drag, text-select and snapshot tools, the clipboard and search hits. paint() sets
 * drawTarget_ only for the length of one draw(), and every drawing helper does nothing without it.
 * Cached bitmaps are looked up and drawn with the render thread locked. A press goes to
 * startSelection or startDrag, moves update the selection, the scroll or the hover state, and a
 * release goes to endSelection or endDrag and then back to idle.
 */
#include "document/DisplayModelSplash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/base/GString.h"
#include "core/pdf/TPDFViewer.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/TRenderThread.h"
#include "document/TextSource.h"
#include "platform/UrlOpener.h"
#include "platform/gfx/Clipboard.h"
#include "platform/gfx/DeviceContext.h"
#include "platform/gfx/Picture.h"

namespace quillon {

namespace {

// The rectangle with a positive width and height.
IntRect normalised(const IntRect& r) {
    // A negative extent moves the origin to the other end: x 10 with w -4 becomes x 6 with w 4.
    IntRect n = r;
    if (n.w < 0) n.x += n.w, n.w = -n.w;
    if (n.h < 0) n.y += n.h, n.h = -n.h;
    return n;
}

}  // namespace

// doc_ and text_ stay null without an engine; every method that uses them checks for that first.
DisplayModelSplash::DisplayModelSplash(PdfEngine* engine, int displayMode, int startPage,
                                       WindowInfo* win)
    : DisplayModel(engine, displayMode, startPage, win),
      doc_(engine ? engine->getDoc() : nullptr),
      text_(engine ? engine->getTextSource() : nullptr) {}

DisplayModelSplash::~DisplayModelSplash() {
    // The callback is taken out of the member before it runs, so closing_ is already empty while
    // it runs and it can run only once.
    if (closing_) std::exchange(closing_, nullptr)();
    // With no target, any draw helper reached from here on does nothing.
    drawTarget_ = nullptr;
    // The worker must not add to this view once it is gone: the queue is
    // emptied and this view's bitmaps dropped before the running render is
    // awaited.
    if (WindowInfo* win = getWindowInfo()) {
        if (TRenderThread* t = win->getRenderThread()) {
            t->clearQueue();
            dropCachedView(this);
            t->cancelRunning();
        }
    }
    // Selection and hover state are dropped, so no page or index outlives the view.
    clearTextSelection();
    hitPage_ = 0;
    hoverLinkPage_ = 0;
    hoverLinkIndex_ = -1;
    hoverAnnotPage_ = 0;
    hoverAnnotIndex_ = -1;
}

// The factory WindowInfo uses to make a view of this kind for an engine, mode, start page and
// window.
WindowInfo::ViewFactory DisplayModelSplash::factory() {
    return [](PdfEngine* engine, int mode, int startPage, WindowInfo* win) {
        return std::make_unique<DisplayModelSplash>(engine, mode, startPage, win);
    };
}

// Null when there is no document, no text source or no such page.
std::shared_ptr<PageText> DisplayModelSplash::pageText(int page) const {
    Page* p = doc_ && text_ ? doc_->getPage(page) : nullptr;
    return p ? text_->getPageText(p) : nullptr;
}

// ---- Coordinates ------------------------------------------------------------

bool DisplayModelSplash::forwardMatrix(int page, double* m) {
    // dpi is the zoom percent of 72: zoom 100 gives 72 dpi, one pixel per point, and 200 gives
    // 144. A false result leaves the callers' inputs as they were.
    Page* p = doc_ ? doc_->getPage(page) : nullptr;
    if (!p || !getPageInfo(page)) return false;
    const double dpi = getZoomReal() * 72 * 0.01;
    p->getDefaultCTM(m, dpi, dpi, normalizeRotation(getRotation()), true, true);
    return true;
}

// The matrix gives a position on the page's bitmap. Adding screenX - bitmapX moves it into the
// window, and the crop offset in pixels is taken off. A bitmap x of 300 on a part that starts at
// bitmap x 100 and shows at window x 20, with no crop offset, gives 220.5. The 0.5 is there for
// truncation by the caller.
void DisplayModelSplash::cvtUserToScreen(int page, double* x, double* y) {
    double m[6];
    if (!x || !y || !forwardMatrix(page, m)) return;
    const PdfPageInfo& r = *getPageInfo(page);
    const double ux = *x, uy = *y;
    *x = m[0] * ux + m[2] * uy + m[4] + 0.5 + r.screenX - r.bitmapX - r.cropOffsetXPx;
    *y = m[1] * ux + m[3] * uy + m[5] + 0.5 + r.screenY - r.bitmapY - r.cropOffsetYPx;
}

// The bitmap position alone, with no rounding and no window shift, as findText needs it.
void DisplayModelSplash::pageToBitmap(int page, double* x, double* y) {
    double m[6];
    if (!x || !y || !forwardMatrix(page, m)) return;
    const double ux = *x, uy = *y;
    *x = m[0] * ux + m[2] * uy + m[4];
    *y = m[1] * ux + m[3] * uy + m[5];
}

void DisplayModelSplash::cvtScreenToUser(int* page, double* x, double* y) {
    // Set first, so every failure below reports page 0.
    if (page) *page = 0;
    if (!page || !x || !y || !doc_) return;
    const int p = getPageNoByPoint(*x, *y);
    double m[6];
    if (p == 0 || !forwardMatrix(p, m)) return;
    const PdfPageInfo& r = *getPageInfo(p);
    // These undo the shift and rounding added by cvtUserToScreen before the linear part is
    // inverted.
    const double u = *x - m[4] - 0.5 - r.screenX + r.bitmapX + r.cropOffsetXPx;
    const double v = *y - m[5] - 0.5 - r.screenY + r.bitmapY + r.cropOffsetYPx;
    // The inverse of the forward matrix's linear part: it is a rotation by a
    // multiple of 90 degrees with a flip, scaled, so its determinant is
    // never 0 for a zoom above 0.
    const double det = m[0] * m[3] - m[1] * m[2];
    // On this return page stays 0 and x and y are left unchanged.
    if (det == 0) return;
    *page = p;
    *x = (m[3] * u - m[2] * v) / det;
    *y = (-m[1] * u + m[0] * v) / det;
}

// Each corner is converted on its own, and the result is built from the two converted ranges, so a
// rotation that swaps the corners still yields one rectangle.
DoubleRect DisplayModelSplash::rectCvtUserToScreen(int page, const DoubleRect& rect) {
    double x1 = rect.x, y1 = rect.y, x2 = rect.x + rect.w, y2 = rect.y + rect.h;
    cvtUserToScreen(page, &x1, &y1);
    cvtUserToScreen(page, &x2, &y2);
    DoubleRect out;
    rectFromRanges(&out, x1, x2, y1, y2);
    return out;
}

// page is 0 when the first corner is on no page, and -1 when the second corner is on another page
// or on none; rect is only rewritten when the first corner hit a page.
void DisplayModelSplash::rectCvtScreenToUser(int* page, DoubleRect* rect) {
    if (page) *page = 0;
    if (!page || !rect) return;
    double x1 = rect->x, y1 = rect->y, x2 = rect->x + rect->w, y2 = rect->y + rect->h;
    int p1 = 0, p2 = 0;
    cvtScreenToUser(&p1, &x1, &y1);
    cvtScreenToUser(&p2, &x2, &y2);
    if (p1 == 0) return;
    *page = p1 == p2 ? p1 : -1;
    rectFromRanges(rect, x1, x2, y1, y2);
}

// ---- Links ------------------------------------------------------------------

bool DisplayModelSplash::getLinkAtPosition(int x, int y, int* page, int* index) {
    // The comparison is strict, so a point on a link's edge is outside it. The first link in list
    // order wins. page and index are written only on a hit.
    double px = x, py = y;
    int p = 0;
    cvtScreenToUser(&p, &px, &py);
    if (p == 0 || !getEngine()) return false;
    const PageLinks* links = getEngine()->getLinks(p);
    if (!links) return false;
    const PageLinks& list = *links;
    for (size_t k = 0; k < list.size(); ++k) {
        const PageLink& l = list[k];
        if (l.x1 < px && px < l.x2 && l.y1 < py && py < l.y2) {
            if (page) *page = p;
            if (index) *index = static_cast<int>(k);
            return true;
        }
    }
    return false;
}

void DisplayModelSplash::runLink(const PageLinks* links, int k) {
    // An index outside the list runs nothing.
    if (!links || k < 0 || k >= static_cast<int>(links->size())) return;
    runLinkAction((*links)[static_cast<size_t>(k)]);
}

void DisplayModelSplash::runLinkAction(const PageLink& link) {
    if (!doc_) return;
    switch (link.kind) {
        case PageLink::kGoTo: {
            if (link.hasDest) {
                int page = link.pageNum;
                // A page reference is searched for over all pages. The first match ends the loop,
                // and no match leaves page 0, which goToDest turns into page 1.
                if (link.pageRefNum >= 0) {
                    // Our object numbers are the file's: find the page whose
                    // dictionary that reference names.
                    page = 0;
                    for (int p = 1; p <= doc_->getNumPages() && page == 0; ++p) {
                        Page* pg = doc_->getPage(p);
                        Object* r = pg ? pg->getRef() : nullptr;
                        if (r && r->isRef() && r->getRefNum() == link.pageRefNum &&
                            r->getRefGen() == link.pageRefGen)
                            page = p;
                    }
                }
                goToDest(page, link.changeLeft, link.left, link.changeTop, link.top);
            } else if (!link.destName.empty()) {
                // The name's bytes are passed with their length, so a name holding a zero byte is
                // kept whole.
                GString ours(link.destName.data(), static_cast<int>(link.destName.size()), 0);
                if (auto d = doc_->getCatalog()->findDest(&ours))
                    goToDest(d->getPageNum(), d->getChangeLeft(), d->getLeft(), d->getChangeTop(),
                             d->getTop());
            }
            break;
        }
        case PageLink::kGoToR:
            // Another document: only a web address is ever handed on, and
            // only to the desktop's browser; a file name is refused there.
        case PageLink::kUri:
            // An empty target opens nothing.
            if (!link.target.empty()) openUrlInDesktop(link.target);
            break;
        // Only these four names act; any other name is ignored.
        case PageLink::kNamed:
            if (link.target == "NextPage")
                goToNextPage(0);
            else if (link.target == "PrevPage")
                goToPrevPage(0);
            else if (link.target == "LastPage")
                goToLastPage();
            else if (link.target == "FirstPage")
                goToFirstPage();
            break;
        default:
            // Launch and every other kind: nothing is started.
            break;
    }
}

void DisplayModelSplash::goToDest(int page, bool changeLeft, double left, bool changeTop,
                                  double top) {
    // A page outside 1..count, including 0 from an unfound reference, goes to page 1.
    if (page < 1 || page > getPageCount()) page = 1;
    const PdfPageInfo* r = getPageInfo(page);
    if (!r) return;
    const double f = getZoomReal() * 0.01;
    // left and top are in points, with top measured up from the page's bottom, so y is the
    // distance from the page's top. At zoom 150 on a 792-point page with no crop offset, top 700
    // gives y = 1.5 * 92 = 138 pixels.
    double x = changeLeft ? (left - r->cropOffsetX) * f : 0;
    double y = changeTop ? f * (r->pageHeight - top + r->cropOffsetY) : 0;
    const double w = getWindowWidth(), h = getWindowHeight();
    // Modes 1 and 3, one column: a page narrower than the window is not scrolled sideways, and x
    // is pulled back so the window never runs past the page's right edge. A 918-pixel page in an
    // 800-pixel window with x 600 gets x 118.
    if (getDisplayMode() % 2 == 1) {
        const double p = std::trunc(f * r->pageWidth);
        if (p < w)
            x = 0;
        else if (w > p - x)
            x = p - w;
    }
    // Modes 1 and 2 show one row, so y is held inside the page the same way.
    if (getDisplayMode() < kContinuous) {
        const double p = std::trunc(f * r->pageHeight);
        if (p < h)
            y = 0;
        else if (h > p - y)
            y = p - h;
    }
    goToPage(page, static_cast<int>(y), static_cast<int>(x));
}

// ---- Painting ---------------------------------------------------------------

void DisplayModelSplash::paint(DeviceContext* dc, int width, int height) {
    // A size that differs from the window's is applied before drawing. With no dc the size is
    // still applied, and draw then returns at once.
    drawTarget_ = dc;
    if (!dc || width != static_cast<int>(getWindowWidth()) ||
        height != static_cast<int>(getWindowHeight()))
        changeWindowSize(width, height);
    draw();
    drawTarget_ = nullptr;
}

// Each later step paints over the earlier ones: background, frames, page contents, the hover
// link's frame, the search hit, the selection.
void DisplayModelSplash::draw() {
    DeviceContext* dc = drawTarget_;
    if (!dc) return;
    const int ww = static_cast<int>(getWindowWidth()), wh = static_cast<int>(getWindowHeight());
    dc->fillRect(0, 0, ww, wh, WindowInfo::kBackgroundColour);
    // Reset each pass; drawPage sets it again for any readable page that still has no bitmap.
    waitingForBitmap_ = false;
    WindowInfo* win = getWindowInfo();
    if (!win) return;
    // A page just outside the window may still show its frame or shadow.
    const int wx = static_cast<int>(getScrollX()), wy = static_cast<int>(getScrollY());
    // A frame is drawn when the page comes within the shadow's reach of the window. The sums are
    // taken in 64 bits so that far-off pages cannot overflow an int.
    const int reach = kShadowOffset + 1;
    for (int p = 1; p <= getPageCount(); ++p) {
        const PdfPageInfo* r = getPageInfo(p);
        if (!r || !r->shown) continue;
        const int x = static_cast<int>(r->currentX) - wx, y = static_cast<int>(r->currentY) - wy;
        const int w = static_cast<int>(r->currentWidth), h = static_cast<int>(r->currentHeight);
        if (int64_t{x} + w + reach >= 0 && int64_t{x} - 1 < ww && int64_t{y} + h + reach >= 0 &&
            int64_t{y} - 1 < wh)
            drawPageFrame(x, y, w, h);
    }
    for (int p = 1; p <= getPageCount(); ++p) {
        const PdfPageInfo* r = getPageInfo(p);
        if (r && r->shown && r->visible) drawPage(p, *r);
    }
    if (hoverLinkPage_ > 0 && isPageShown(hoverLinkPage_) && isPageVisible(hoverLinkPage_)) {
        const PageLinks* links = getEngine()->getLinks(hoverLinkPage_);
        // The stored index is checked against the page's current link list before use.
        if (links && hoverLinkIndex_ >= 0 && hoverLinkIndex_ < static_cast<int>(links->size())) {
            const PageLink& l = (*links)[static_cast<size_t>(hoverLinkIndex_)];
            const DoubleRect s =
                rectCvtUserToScreen(hoverLinkPage_, {l.x1, l.y1, l.x2 - l.x1, l.y2 - l.y1});
            dc->frameRect(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w),
                          static_cast<int>(s.h), WindowInfo::kSelectionBrushColour);
        }
    }
    if (hitPage_ > 0 && isPageShown(hitPage_) && isPageVisible(hitPage_)) {
        const DoubleRect s = rectCvtUserToScreen(hitPage_, hitRect_);
        const int left = static_cast<int>(s.x), top = static_cast<int>(s.y);
        // The size comes from the rounded far edges minus the rounded near ones, so the inversion
        // covers exactly the pixels between them.
        invertRect(left, top, static_cast<int>(s.x + s.w) - left,
                   static_cast<int>(s.y + s.h) - top);
    }
    if (selectionShown_) drawSelection();
}

void DisplayModelSplash::drawPageFrame(int x, int y, int w, int h) {
    DeviceContext* dc = drawTarget_;
    // Nothing is drawn for a page with no area.
    if (!dc || w <= 0 || h <= 0) return;
    // The frame's rectangle, one pixel around the page. A side far beyond
    // the window is brought to just beyond it: what shows is the same, and
    // the painter never meets coordinates of a page thousands of pixels
    // long.
    const int margin = kShadowOffset + 2;
    const int ww = static_cast<int>(getWindowWidth()), wh = static_cast<int>(getWindowHeight());
    const int64_t left = std::max<int64_t>(int64_t{x} - 1, -margin);
    const int64_t top = std::max<int64_t>(int64_t{y} - 1, -margin);
    const int64_t right = std::min<int64_t>(int64_t{x} + w + 1, int64_t{ww} + margin);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h + 1, int64_t{wh} + margin);
    if (right <= left || bottom <= top) return;
    const int fx = static_cast<int>(left), fy = static_cast<int>(top);
    const int fw = static_cast<int>(right - left), fh = static_cast<int>(bottom - top);
    // The shadow is filled first, offset down and to the right, and the frame is drawn over it;
    // drawPage later covers the page area.
    dc->fillRect(fx + kShadowOffset, fy + kShadowOffset, fw, fh, kShadowColour);
    dc->frameRect(fx, fy, fw, fh, kFrameColour);
}

void DisplayModelSplash::drawPage(int page, const PdfPageInfo& r) {
    DeviceContext* dc = drawTarget_;
    WindowInfo* win = getWindowInfo();
    Page* pg = doc_ ? doc_->getPage(page) : nullptr;
    // A page with no Page object counts as readable.
    const bool readable = !pg || pg->isReadable();
    const int pw = static_cast<int>(r.currentWidth), ph = static_cast<int>(r.currentHeight);

    // The visible part of the page, every pixel of it the page's.
    const int ax = r.screenX, ay = r.screenY, aw = r.bitmapDx, ah = r.bitmapDy;
    // With no visible part there is nothing to draw, and this skips the render thread lock.
    if (aw <= 0 || ah <= 0) return;
    // The render thread, when there is one, stays locked while the entry is found and drawn, so
    // the worker cannot replace or drop the entry meanwhile.
    LockIfAny<TRenderThread> hold(win->getRenderThread());
    BitmapCacheEntry* e =
        readable ? win->findCachedBitmap(page, getZoomReal(), getRotation()) : nullptr;
    if (e && e->bitmap) {
        const RenderedBitmap& b = *e->bitmap;
        // The page keeps its place: the area shows the bitmap's pixels under
        // it. A bitmap made at a smaller zoom (a page too large for one) is
        // stretched over the page.
        const double kx = pw > 0 ? double(b.getWidth()) / pw : 1;
        const double ky = ph > 0 ? double(b.getHeight()) / ph : 1;
        const int bx = r.bitmapX, by = r.bitmapY;
        if (b.getWidth() < pw || b.getHeight() < ph)
            dc->drawBgrBitmap(b.getData(), b.getWidth(), b.getHeight(), b.getRowSize(),
                              static_cast<int>(bx * kx), static_cast<int>(by * ky),
                              static_cast<int>(std::ceil(aw * kx)),
                              static_cast<int>(std::ceil(ah * ky)), ax, ay, aw, ah);
        else
            dc->drawBgrBitmap(b.getData(), b.getWidth(), b.getHeight(), b.getRowSize(), bx, by, aw,
                              ah, ax, ay, aw, ah);
    } else if (e) {
        // An entry without a bitmap is a render that failed.
        dc->fillRect(ax, ay, aw, ah, WindowInfo::kPageColour);
        dc->drawCenteredText(ax, ay, aw, ah, win->getRenderFailedText(), "Tahoma", 14, 0);
    } else {
        // No entry: only a readable page waits for one; an unreadable page shows its own text and
        // never counts as waiting.
        if (readable) waitingForBitmap_ = true;
        dc->fillRect(ax, ay, aw, ah, WindowInfo::kPageColour);
        const std::string& text = readable ? win->getLoadingText() : win->getUnreadablePageText();
        if (!text.empty()) dc->drawCenteredText(ax, ay, aw, ah, text, "Tahoma", 14, 0);
    }
}

void DisplayModelSplash::invertRect(int x, int y, int w, int h) {
    // An empty or negative area, or no target, inverts nothing.
    if (drawTarget_ && w > 0 && h > 0) drawTarget_->invertRect(x, y, w, h);
}

void DisplayModelSplash::drawSelection() {
    DeviceContext* dc = drawTarget_;
    if (!dc || !selectionShown_) return;
    if (toolMode_ == kToolSnapshot) {
        const IntRect s = normalised(selection_);
        if (mouseState_ == kSelecting) {
            // One pixel wider and taller, so the outline includes the pointer's end pixel.
            dc->frameRect(s.x, s.y, s.w + 1, s.h + 1, kSelectionColour);
        } else {
            // The button is up: the area goes to the clipboard, and shows
            // black until the canvas repaints.
            copyAreaToClipboard(dc);
            // Colour 0 here is the black the comment above names.
            dc->fillRect(s.x, s.y, s.w, s.h, 0);
        }
        return;
    }
    if (toolMode_ != kToolSelectText) return;
    for (const TextSelectionRecord& rec : textSelection_) {
        const PdfPageInfo* r = getPageInfo(rec.page);
        // A record is skipped when its page is not visible or when the page's text layout is no
        // longer the one the selection was built from.
        if (!r || !r->visible || pageText(rec.page) != rec.layout) continue;
        for (auto f = rec.fragments.rbegin(); f != rec.fragments.rend(); ++f) {
            // The fragment's box goes back to page user space by the inverse of
            // buildTextSelection's mapping: x moves by the crop offset, and y is mirrored against
            // the page height.
            const double fx = f->xMin + r->cropOffsetX;
            const double fy = r->pageHeight - f->yMax + r->cropOffsetY;
            const DoubleRect s =
                rectCvtUserToScreen(rec.page, {fx, fy, f->xMax - f->xMin, f->yMax - f->yMin});
            // Only boxes that start inside the window's positive quadrant are drawn. Each is grown
            // by 1.5 pixels on every side, then truncated.
            if (s.x > 0 && s.y > 0 && s.w > 0 && s.h > 0) {
                const int x0 = static_cast<int>(s.x - 1.5), y0 = static_cast<int>(s.y - 1.5);
                const int x1 = static_cast<int>(s.x + s.w + 1.5);
                const int y1 = static_cast<int>(s.y + s.h + 1.5);
                invertRect(x0, y0, x1 - x0, y1 - y0);
            }
        }
    }
}

// False with no window, or at the first visible readable page with no cached bitmap; true when no
// such page lacks one. Unreadable pages are never counted.
bool DisplayModelSplash::areVisiblePagesCached() {
    WindowInfo* win = getWindowInfo();
    if (!win) return false;
    for (int p = getPageCount(); p >= 1; --p) {
        if (!isPageShown(p) || !isPageVisible(p)) continue;
        Page* pg = doc_ ? doc_->getPage(p) : nullptr;
        if (pg && !pg->isReadable()) continue;
        LockIfAny<TRenderThread> hold(win->getRenderThread());
        if (!win->isPageCached(p, getZoomReal(), getRotation())) return false;
    }
    return true;
}

// ---- Mouse ------------------------------------------------------------------

void DisplayModelSplash::setToolMode(int mode) {
    // A mode outside kToolDrag..kToolSnapshot is ignored, and the cursor is left as it was.
    if (mode < kToolDrag || mode > kToolSnapshot) return;
    toolMode_ = mode;
    requestCursorUpdate();
}

void DisplayModelSplash::requestCursorUpdate() {
    if (cursorUpdate_) cursorUpdate_();
}

void DisplayModelSplash::onLButtonDown(int x, int y) {
    if (toolMode_ == kToolSelectText || toolMode_ == kToolSnapshot)
        startSelection(x, y);
    else
        startDrag(x, y);
    // Any press clears the search hit, so its highlight goes on the next repaint.
    hitPage_ = 0;
}

void DisplayModelSplash::startSelection(int x, int y) {
    // Only a press from the idle state starts a selection; a second press during one is ignored.
    if (mouseState_ != kIdle) return;
    selectionPending_ = true;
    clearTextSelection();
    selection_ = {x, y, 0, 0};
    selectionShown_ = true;
    mouseState_ = kSelecting;
    requestRepaint(false);
}

void DisplayModelSplash::startDrag(int x, int y) {
    // Over a link no drag starts, so the release reaches endDrag's link branch instead.
    if (mouseState_ != kIdle || hoverLinkPage_ > 0) return;
    captured_ = true;
    mouseState_ = kDragging;
    requestCursorUpdate();
    lastX_ = x;
    lastY_ = y;
}

void DisplayModelSplash::onMouseMove(int x, int y) {
    if (mouseState_ == kSelecting) {
        selection_.w = x - selection_.x;
        selection_.h = y - selection_.y;
        buildTextSelection();
        requestRepaint(false);
        return;
    }
    if (mouseState_ == kDragging) {
        // The scroll is the previous point minus the new one, so the page follows the pointer:
        // moving right by 10 scrolls left by 10.
        scrollBy(lastX_ - x, lastY_ - y);
        lastX_ = x;
        lastY_ = y;
        return;
    }
    // The text tool only tracks whether the pointer is over text, to change the cursor. The y
    // mirror and the crop offset put the point in the text layout's coordinates.
    if (toolMode_ == kToolSelectText) {
        double px = x, py = y;
        int p = 0;
        cvtScreenToUser(&p, &px, &py);
        if (p == 0) return;
        const PdfPageInfo* r = getPageInfo(p);
        std::shared_ptr<PageText> tp = pageText(p);
        const bool over =
            tp && tp->isPointInText(px - r->cropOffsetX, r->pageHeight - py + r->cropOffsetY);
        if (over != overText_) {
            overText_ = over;
            requestCursorUpdate();
        }
        return;
    }
    if (toolMode_ == kToolSnapshot) return;
    int page = 0, index = -1;
    // A miss resets both values, so leaving a link clears the hover. Any change repaints to draw
    // or remove its frame.
    if (!getLinkAtPosition(x, y, &page, &index)) page = 0, index = -1;
    if (page != hoverLinkPage_ || index != hoverLinkIndex_) {
        hoverLinkPage_ = page;
        hoverLinkIndex_ = index;
        requestCursorUpdate();
        requestRepaint(false);
    }
    // The annotation under the pointer, by the page's own hit test.
    double px = x, py = y;
    int annotPage = 0, annotIndex = -1;
    cvtScreenToUser(&annotPage, &px, &py);
    Page* p = annotPage > 0 && doc_ ? doc_->getPage(annotPage) : nullptr;
    if (Annots* annots = p ? p->getAnnots() : nullptr) {
        if (Annot* hit = annots->findAt(px, py)) {
            // The loop does not stop, so if the same annotation sits in several slots, the last
            // slot is taken.
            for (int k = 0; k < annots->getNumAnnots(); ++k)
                if (annots->getAnnot(k) == hit) annotIndex = k;
        }
    }
    // Without a hit, no page is kept either.
    if (annotIndex < 0) annotPage = 0;
    if (annotPage != hoverAnnotPage_ || annotIndex != hoverAnnotIndex_) {
        hoverAnnotPage_ = annotPage;
        hoverAnnotIndex_ = annotIndex;
        requestCursorUpdate();
    }
}

Annot* DisplayModelSplash::getHoverAnnot() const {
    // Null when no annotation is hovered or there is no document.
    if (hoverAnnotPage_ <= 0 || !doc_) return nullptr;
    Page* p = doc_->getPage(hoverAnnotPage_);
    Annots* annots = p ? p->getAnnots() : nullptr;
    return annots ? annots->getAnnot(hoverAnnotIndex_) : nullptr;
}

void DisplayModelSplash::onLButtonUp(int x, int y) {
    if (toolMode_ == kToolSelectText || toolMode_ == kToolSnapshot)
        endSelection(x, y);
    else
        endDrag(x, y);
    // A release always ends in the idle state with the cursor and the view refreshed, whichever
    // branch ran.
    mouseState_ = kIdle;
    requestCursorUpdate();
    requestRepaint(false);
}

void DisplayModelSplash::endSelection(int x, int y) {
    if (mouseState_ != kSelecting) return;
    selectionPending_ = false;
    // The rectangle is stored normalised, from its top left corner.
    selection_.w = std::abs(x - selection_.x);
    selection_.h = std::abs(y - selection_.y);
    selection_.x = std::min(selection_.x, x);
    selection_.y = std::min(selection_.y, y);
    if (toolMode_ == kToolSnapshot) {
        // A snapshot needs an area; a text selection needs only some movement, and its text goes
        // to the clipboard at once.
        selectionShown_ = selection_.w != 0 && selection_.h != 0;
    } else {
        selectionShown_ = selection_.w != 0 || selection_.h != 0;
        buildTextSelection();
        copyTextToClipboard();
    }
}

void DisplayModelSplash::endDrag(int x, int y) {
    // After a drag, the last step of movement is applied and capture is released.
    if (mouseState_ == kDragging && captured_) {
        // The page follows the pointer to where the button came up.
        scrollBy(lastX_ - x, lastY_ - y);
        lastX_ = x;
        lastY_ = y;
        captured_ = false;
        return;
    }
    if (hoverLinkPage_ > 0) {
        int page = 0, index = -1;
        // A click runs a link only when the button comes up over the same link it went down on.
        // The hover is cleared either way.
        if (getLinkAtPosition(x, y, &page, &index) && page == hoverLinkPage_ &&
            index == hoverLinkIndex_)
            runLink(getEngine()->getLinks(page), index);
        hoverLinkPage_ = 0;
        hoverLinkIndex_ = -1;
    }
}

void DisplayModelSplash::scrollBy(int dx, int dy) {
    // Zero steps are skipped. The vertical scroll is asked not to change the page.
    if (dx != 0) scrollXBy(dx);
    if (dy != 0) scrollYBy(dy, false);
}

void DisplayModelSplash::onMouseWheel(int amount, int pointerX, int pointerY) {
    scrollBy(0, amount);
    // The content moved under a still pointer, so the hover state is checked again.
    onMouseMove(pointerX, pointerY);
}

// ---- Selection and text -----------------------------------------------------

void DisplayModelSplash::setSelectionRect(int x, int y, int width, int height) {
    // The stored text selection is not rebuilt here.
    selection_ = {x, y, width, height};
    selectionShown_ = width != 0 || height != 0;
}

void DisplayModelSplash::buildTextSelection() {
    clearTextSelection();
    if (!doc_) return;
    const IntRect sel = normalised(selection_);
    std::vector<TextSelectionRecord> records;
    // Each visible page's visible part is cut with the normalised selection and converted to user
    // space. A part whose corners fall on another page is skipped, as is a page with no text.
    for (int p = getPageCount(); p >= 1; --p) {
        const PdfPageInfo* r = getPageInfo(p);
        if (!r || !r->shown || !r->visible) continue;
        const IntRect pageRect{r->screenX, r->screenY, r->bitmapDx, r->bitmapDy};
        IntRect both;
        if (!intersectRect(&pageRect, &sel, &both)) continue;
        DoubleRect user;
        intRectToDouble(&user, &both);
        int page = 0;
        rectCvtScreenToUser(&page, &user);
        if (page != p) continue;
        std::shared_ptr<PageText> tp = pageText(p);
        if (!tp) continue;
        TextSelectionRecord rec;
        rec.page = p;
        rec.layout = tp;
        // The crop offset and the y mirror put the rectangle in the text layout's coordinates.
        const double x0 = user.x - r->cropOffsetX;
        const double y0 = r->pageHeight - (user.y + user.h) + r->cropOffsetY;
        tp->getFragmentsInRect(&rec.fragments, x0, y0, x0 + user.w, y0 + user.h);
        records.push_back(std::move(rec));
    }
    // Gathered from the last page to the first; kept in page order.
    textSelection_.assign(std::make_move_iterator(records.rbegin()),
                          std::make_move_iterator(records.rend()));
}

std::string DisplayModelSplash::getSelectedText() {
    std::string out;
    // Text is joined in page order, skipping records whose page layout has changed since
    // selection.
    for (TextSelectionRecord& rec : textSelection_) {
        if (rec.page <= 0 || rec.fragments.empty()) continue;
        std::shared_ptr<PageText> tp = pageText(rec.page);
        if (!tp || tp != rec.layout) continue;
        out += tp->getFragmentTextUtf8(&rec.fragments);
    }
    return out;
}

bool DisplayModelSplash::copyAllowed() {
    // Without a document, or when it forbids copying, the viewer is told and false is returned.
    if (doc_ && doc_->okToCopy()) return true;
    if (WindowInfo* win = getWindowInfo())
        if (TPDFViewer* v = win->getViewer())
            v->ShowMessage(WindowInfo::kTextCopyNotAllowed, true, false);
    return false;
}

bool DisplayModelSplash::copyTextToClipboard() {
    if (!selectionShown_ || textSelection_.empty()) return false;
    if (!copyAllowed()) return false;
    WindowInfo* win = getWindowInfo();
    Clipboard* clipboard = win ? win->getClipboard() : nullptr;
    if (!clipboard) return false;
    const std::string text = getSelectedText();
    // Empty text skips the clipboard but still tells the viewer of a copy and returns true.
    if (!text.empty() && !clipboard->setText(text)) return false;
    if (TPDFViewer* v = win->getViewer()) v->ClipboardCopied();
    return true;
}

// Copies the window pixels drawn so far in this pass, so the hover frame and search highlight are
// included.
bool DisplayModelSplash::copyAreaToClipboard(DeviceContext* dc) {
    const IntRect s = normalised(selection_);
    if (!dc || s.w == 0 || s.h == 0) return false;
    if (!copyAllowed()) return false;
    WindowInfo* win = getWindowInfo();
    Clipboard* clipboard = win ? win->getClipboard() : nullptr;
    Picture picture;
    if (!clipboard || !dc->copyArea(s.x, s.y, s.w, s.h, &picture)) return false;
    if (!clipboard->setPicture(picture)) return false;
    if (TPDFViewer* v = win->getViewer()) v->ClipboardCopied();
    return true;
}

int DisplayModelSplash::getTextInRect(int page, double x, double y, double width, double height,
                                      GString* text) {
    if (!doc_ || !text) return 0;
    const PdfPageInfo* r = getPageInfo(page);
    std::shared_ptr<PageText> tp = r ? pageText(page) : nullptr;
    // No page record or no text: nothing is appended.
    if (!tp) return 0;
    // Both coordinates move by the crop offset, as the selection's do.
    const double x0 = x - r->cropOffsetX;
    const double y0 = r->pageHeight - (y + height) + r->cropOffsetY;
    // Text found in the area is appended to what text already holds. The return value is 0 on
    // every path.
    std::unique_ptr<GString> t(tp->getText(x0, y0, x0 + width, y0 + height));
    if (t && t->getLength() > 0) text->append(t.get());
    return 0;
}

int DisplayModelSplash::findText(const char16_t* text, bool startAtTop, int startPage,
                                 bool caseSensitive, bool forward) {
    // Cleared first, so a failed search leaves no highlight and does not move the view.
    hitPage_ = 0;
    if (!doc_ || !text) return 0;
    DoubleRect rect;
    const int page =
        doc_->findText(text, startAtTop, startPage, caseSensitive, forward, &rect, nullptr);
    if (page == 0) return 0;
    hitPage_ = page;
    hitRect_ = rect;
    // The hit's top left corner on the page's bitmap, then a position that
    // shows it: the page's start when the page fits, else the window that
    // holds the corner.
    double x = rect.x, y = rect.y + rect.h;
    pageToBitmap(page, &x, &y);
    const PdfPageInfo* r = getPageInfo(page);
    const double f = getZoomReal() * 0.01;
    const double w = std::trunc(getWindowWidth()), h = std::trunc(getWindowHeight());
    const double p = std::trunc(r->pageWidth * f + r->cropOffsetX * 2);
    const double q = std::trunc(r->pageHeight * f + r->cropOffsetY * 2);
    // pos is left as it is within the last window's reach, else snapped to a whole window. On a
    // 2000-pixel page in a 600-pixel window, pos 1300 gives 1200, pos 1500 gives 1400, and a
    // 500-pixel page gives 0.
    auto place = [](double pos, double size, double window) {
        if (size < window) return 0.0;
        if (window > size - pos) return size - window;
        return window > 0 ? std::floor(pos / window) * window : pos;
    };
    x = place(x, p, w);
    y = place(y, q, h);
    goToPage(page, static_cast<int>(y), static_cast<int>(x));
    return page;
}

}  // namespace quillon
