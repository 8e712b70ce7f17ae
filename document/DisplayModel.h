#pragma once
// The view state of one page canvas on the open document: which pages are
// shown, their size and place on a virtual canvas at the view's zoom and
// rotation, which part of that canvas the window shows, which pages are
// visible, the scroll bars, and the view's cache of rendered pages. It tells
// the main window about page, zoom, mode and scroll changes through the
// viewer of its WindowInfo and asks the render thread for visible pages.
// Everything but the cache and the visible flags belongs to the
// user-interface thread; those two are guarded by the render queue's lock.
//
// The renderer-side view (drawing, coordinate conversion, links, selection)
// derives from it.

#include <array>
#include <memory>
#include <vector>

#include "document/BitmapCacheEntry.h"
#include "document/PdfEngine.h"

namespace quillon {

class DeviceContext;
class GString;
class PdfEngine;
class WindowInfo;

struct DoubleSize {
    double width = 0;
    double height = 0;
};

struct PdfPageInfo {
    double pageWidth = 0, pageHeight = 0;  // crop box, points
    int rotation = 0;                      // the page's own
    bool shown = false;
    double currentWidth = 0, currentHeight = 0;  // pixels
    double currentX = 0, currentY = 0;           // on the canvas
    double cropOffsetX = 0, cropOffsetY = 0;     // points
    double cropOffsetXPx = 0, cropOffsetYPx = 0;
    bool visible = false;
    // The visible part: inside the page's bitmap, its size, and in the window.
    int bitmapX = 0, bitmapY = 0, bitmapDx = 0, bitmapDy = 0, screenX = 0, screenY = 0;
};

class DisplayModel {
  public:
    // Display modes.
    static constexpr int kSinglePage = 1;
    static constexpr int kFacing = 2;
    static constexpr int kContinuous = 3;
    static constexpr int kContinuousFacing = 4;
    // Virtual zooms that fit the page or its width; the one before any layout.
    static constexpr double kZoomFitPage = -1;
    static constexpr double kZoomFitWidth = -2;
    static constexpr double kZoomInvalid = -99.0;
    // The zooms a view lays out at (a fit may work out smaller, never
    // below the minimum here): a zoom from outside beyond these, or not a
    // number, leaves the view at the zoom it had.
    static constexpr double kMinZoom = 30;
    static constexpr double kMaxZoom = 1600;
    static constexpr double kMinFitZoom = 1;
    // Layout, pixels.
    static constexpr int kBorderTop = 6, kBorderBottom = 6, kBorderLeft = 2, kBorderRight = 2;
    static constexpr int kColumnGap = 4, kRowGap = 12;
    static constexpr int kCacheSize = 6;

    DisplayModel(PdfEngine* engine, int displayMode, int startPage, WindowInfo* win);
    virtual ~DisplayModel();
    DisplayModel(const DisplayModel&) = delete;
    DisplayModel& operator=(const DisplayModel&) = delete;

    // The renderer-side operations.
    virtual void runLinkAction(const PageLink& link) = 0;
    virtual int getTextInRect(int page, double x, double y, double width, double height,
                              GString* text) = 0;
    virtual void runLink(const PageLinks* links, int k) = 0;
    virtual void cvtUserToScreen(int page, double* x, double* y) = 0;
    virtual void cvtScreenToUser(int* page, double* x, double* y) = 0;
    virtual void rebuildLinks() = 0;
    // Paints the view on dc, whose client area is width x height. A view
    // that draws nothing fills the area with the background.
    virtual void paint(DeviceContext* dc, int width, int height);

    bool isOk() const { return ok_; }
    PdfEngine* getEngine() const { return engine_; }
    WindowInfo* getWindowInfo() const { return win_; }

    bool buildPageInfo();
    PdfPageInfo* getPageInfo(int page);
    bool isPageShown(int page);
    bool isPageVisible(int page);
    // Page n, or a valid neighbour of it, is visible. Under the cache lock.
    bool isPageOrNeighbourVisible(int page);

    int getDisplayMode() const { return displayMode_; }
    int getRotation() const { return rotation_; }
    double getZoomVirtual() const { return zoomVirtual_; }
    double getZoomReal() const { return zoomReal_; }
    int getPageCount() const;
    int getStartPage() const { return startPage_; }
    double getWindowWidth() const { return windowSize_.width; }
    double getWindowHeight() const { return windowSize_.height; }
    DoubleSize getDrawArea() const { return drawArea_; }
    DoubleSize getCanvasSize() const { return canvasSize_; }
    double getScrollX() const { return scrollX_; }
    double getScrollY() const { return scrollY_; }

    bool isFacingMode() const {
        return displayMode_ == kFacing || displayMode_ == kContinuousFacing;
    }
    bool isContinuousMode() const {
        return displayMode_ == kContinuous || displayMode_ == kContinuousFacing;
    }
    int columnsFromDisplayMode() const { return isFacingMode() ? 2 : 1; }

    void setScrollBarSizes(double horizontalBarHeight, double verticalBarWidth);
    void setWindowSize(double width, double height);
    void setZoomVirtual(double zoom);
    double zoomRealFromVirtualForPage(double zoom, int page);
    void relayout(double zoom, int rotation);
    void recalcVisibleParts();
    void updateScrollBars();
    void setStartPage(int page);

    int getCurrentPageNo();
    void goToPage(int page, int yOffset, int xPos);
    bool goToNextPage(int yOffset);
    bool goToPrevPage(int yOffset);
    bool goToFirstPage();
    bool goToLastPage();
    void scrollXTo(double x);
    void scrollXBy(double dx);
    void scrollYTo(double y);
    void scrollYBy(double dy, bool changePage);
    void zoomTo(double zoom);
    void setRotation(int rotation);
    void changeDisplayMode(int mode);
    void changeWindowSize(double width, double height);
    void getPageScrollOffset(int* x, int* y);
    // The first shown and visible page whose visible part (window
    // coordinates) holds the point, edges included; 0 when none.
    int getPageNoByPoint(double x, double y);

    void notifyPageChanged();
    void requestRepaint(bool deferred);

    // The cache of rendered pages; each takes the render queue's lock.
    void lockCache();
    void unlockCache();
    BitmapCacheEntry* lookupCachedBitmap(int page, double zoom, int rotation);
    bool isBitmapCached(int page, double zoom, int rotation);
    void addCachedBitmap(int page, double zoom, int rotation,
                         std::unique_ptr<RenderedBitmap> bitmap, double renderMs);
    bool dropCachedPage(int page);
    bool dropCachedView(DisplayModel* view);
    void clearBitmapCache();
    int getCacheCount();
    // The entry in slot k (0..count-1), null otherwise; the caller holds the
    // cache lock while it uses it.
    BitmapCacheEntry* getCacheSlot(int k);

    void requestPageRender(int page);
    void queueVisiblePages();

  private:
    // After the window moved over the canvas: visible parts, renders of the
    // visible pages, the scroll bars when asked, the page change, a repaint.
    void showScrolled(int pageBefore, bool updateBars, bool deferredRepaint);
    // The page's left edge as facing modes measure an x position from.
    double pageLeftEdge(const PdfPageInfo& r) const;
    template <typename Pred>
    bool dropCachedIf(Pred pred);

    PdfEngine* engine_;
    WindowInfo* win_;
    bool ok_ = true;
    int displayMode_;
    int startPage_ = 1;
    int rotation_ = 0;
    double zoomVirtual_ = kZoomInvalid;
    double zoomReal_ = 0;
    double scrollX_ = 0, scrollY_ = 0;
    DoubleSize windowSize_, drawArea_, scrollBarSizes_, canvasSize_;
    std::vector<PdfPageInfo> pages_;
    std::array<std::unique_ptr<BitmapCacheEntry>, kCacheSize> cache_;
    int cacheCount_ = 0;
    int cacheNext_ = 0;
};

int firstPageInRow(int page, int columns);
// The record's width and height, swapped when the page's own rotation plus
// the view's is 90 or 270.
DoubleSize pageSizeAfterRotation(const PdfPageInfo& r, int viewRotation);

}  // namespace quillon
