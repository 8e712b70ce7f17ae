// Layout, zoom, scrolling and navigation of a view on a document of mixed
// page sizes; every expected number below is worked out from the layout
// constants (borders 6 above and below, 2 left and right, gaps of 4 between
// columns and 12 between rows) in the comments beside it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/DisplayModel.h"
#include "document/LayoutOnlyView.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/render/ScriptedEngine.h"

namespace quillon {
namespace {

using test::ScriptedEngine;
using test::ScriptedPage;

// 1: portrait letter; 2: landscape A4; 3: portrait letter turned by its own
// /Rotate 90; 4: a small page.
const std::vector<ScriptedPage> kMixed = {
    {612, 792, 0}, {842, 595, 0}, {612, 792, 90}, {300, 400, 0}};

struct PagePlace {
    int page;
    double x, y, width, height;
};

struct LayoutCase {
    const char* name;
    int mode;
    int rotation;
    double zoom;
    int goTo;  // 0: stay where createView put the view
    std::vector<PagePlace> shown;
    double canvasWidth, canvasHeight;
    std::vector<int> visible;
    int current;
    std::string hbar, vbar;  // the last scroll ranges: min max page pos
};

class DisplayModelLayoutTest : public ::testing::Test {
  protected:
    DisplayModel* open(const std::vector<ScriptedPage>& pages, int mode, double zoom,
                       int rotation = 0, double width = 1000, double height = 900) {
        win_ = std::make_unique<WindowInfo>(&viewer_);
        win_->openEngine(std::make_unique<ScriptedEngine>(pages));
        win_->setViewFactory(LayoutOnlyView::factory());
        // Layout only: the worker renders nothing and reports nothing.
        win_->getRenderThread()->beginBusy();
        return win_->createView(width, height, zoom, rotation, mode);
    }
    std::string lastBar(int bar) {
        const auto l = viewer_.linesOf("SetScrollRange " + std::to_string(bar) + " ");
        return l.empty() ? "" : l.back().substr(17);
    }

    ViewerLog viewer_;
    std::unique_ptr<WindowInfo> win_;
};

const LayoutCase kLayouts[] = {
    // One page, 612 x 792 at zoom 100: area 2 + 612 + 2 = 616 wide, centred
    // at 2 + (1000 - 616) / 2 = 194; 6 + 810 - 12 = 804 high, moved down by
    // 6 + (900 - 804) / 2 = 54 to 60.
    {"single",
     1,
     0,
     100,
     0,
     {{1, 194, 60, 612, 792}},
     1000,
     900,
     {1},
     1,
     "0 100 100 0",
     "0 100 100 0"},
    // Page 3 at 180 + its own 90 is 792 x 612: area 796, x = 2 + 102; height
    // 6 + 630 - 12 = 624, moved down by 6 + 138.
    {"single 180 page 3",
     1,
     180,
     100,
     3,
     {{3, 104, 150, 792, 612}},
     1000,
     900,
     {3},
     3,
     "0 100 100 0",
     "0 100 100 0"},
    // Rows at 6, 810 (6 + 792 + 12), 1417 (+ 595 + 12), 2041 (+ 612 + 12);
    // widest 846 (842 + 4), so the column is 842 wide from 2 + 77 = 79 and
    // each page is centred in it; height 6 + 2453 - 12 = 2447.
    {"continuous",
     3,
     0,
     100,
     0,
     {{1, 194, 6, 612, 792},
      {2, 79, 810, 842, 595},
      {3, 104, 1417, 792, 612},
      {4, 350, 2041, 300, 400}},
     1000,
     2447,
     {1, 2},
     1,
     "0 100 100 0",
     "0 2446 900 0"},
    // Turned by 90 at zoom 50: 396 x 306, 298 x 421 (297.5 rounds up), 306 x
    // 396, 200 x 150; column 396 from 2 + 300 = 302; height 6 + 1327 - 12.
    {"continuous 90 zoom 50",
     3,
     90,
     50,
     0,
     {{1, 302, 6, 396, 306},
      {2, 351, 324, 298, 421},
      {3, 347, 757, 306, 396},
      {4, 400, 1165, 200, 150}},
     1000,
     1321,
     {1, 2, 3},
     1,
     "0 100 100 0",
     "0 1320 900 0"},
    // Two columns: row 1 is 2 + 612 + 4 + 842 + 2 = 1462 wide (wider than the
    // window: no centring), row 2 starts at 810 and is 612 high. Going to
    // page 1 at x 0 in a facing mode scrolls to its left edge, 2.
    {"continuous facing",
     4,
     0,
     100,
     0,
     {{1, 2, 6, 612, 792}, {2, 618, 6, 842, 595}, {3, 2, 810, 792, 612}, {4, 798, 810, 300, 400}},
     1462,
     1428,
     {1, 2, 3, 4},
     1,
     "0 1461 1000 2",
     "0 1427 900 0"},
    // Facing from page 3 at 270: 612 x 792 (90 + 270) beside 400 x 300; 1020
    // wide, 804 high, moved down by 54.
    {"facing 270 page 3",
     2,
     270,
     100,
     3,
     {{3, 2, 60, 612, 792}, {4, 618, 60, 400, 300}},
     1020,
     900,
     {3, 4},
     3,
     "0 1019 1000 2",
     "0 100 100 0"},
};

TEST_F(DisplayModelLayoutTest, PlacesPagesForEveryModeAndRotation) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        DisplayModel* v = open(kMixed, c.mode, c.zoom, c.rotation);
        ASSERT_NE(v, nullptr);
        if (c.goTo) v->goToPage(c.goTo, 0, -1);
        std::vector<int> shown, visible;
        for (int p = 1; p <= 4; ++p) {
            if (v->isPageShown(p)) shown.push_back(p);
            if (v->isPageVisible(p)) visible.push_back(p);
        }
        ASSERT_EQ(shown.size(), c.shown.size());
        for (const PagePlace& want : c.shown) {
            const PdfPageInfo* r = v->getPageInfo(want.page);
            ASSERT_TRUE(r->shown) << want.page;
            EXPECT_EQ(r->currentX, want.x) << want.page;
            EXPECT_EQ(r->currentY, want.y) << want.page;
            EXPECT_EQ(r->currentWidth, want.width) << want.page;
            EXPECT_EQ(r->currentHeight, want.height) << want.page;
        }
        EXPECT_EQ(v->getCanvasSize().width, c.canvasWidth);
        EXPECT_EQ(v->getCanvasSize().height, c.canvasHeight);
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(v->getCurrentPageNo(), c.current);
        EXPECT_EQ(lastBar(0), c.hbar);
        EXPECT_EQ(lastBar(1), c.vbar);
    }
}

TEST_F(DisplayModelLayoutTest, FacingPagesNarrowerThanTheWindowStayInView) {
    // At zoom 30 pages 1 and 2 are 184 and 253 wide: a row of 445, centred
    // from 2 + (1000 - 445) / 2 in columns of (445 - 2 - 2 - 4) / 2 = 218.
    // Going to a page measures x from its left edge; that must not scroll
    // the centred row out of the window.
    for (int mode : {DisplayModel::kFacing, DisplayModel::kContinuousFacing}) {
        SCOPED_TRACE(mode);
        DisplayModel* v = open(kMixed, mode, 30);
        EXPECT_EQ(v->getPageInfo(1)->currentX, 279.5 + (218 - 184) / 2);
        EXPECT_EQ(v->getScrollX(), 0);
        v->goToPage(3, 0, 10);
        EXPECT_EQ(v->getScrollX(), 0);
        EXPECT_TRUE(v->isPageVisible(3));
    }
}

TEST_F(DisplayModelLayoutTest, VisiblePartsAreInBitmapAndWindowCoordinates) {
    DisplayModel* v = open(kMixed, DisplayModel::kContinuous, 100);
    v->scrollYTo(700);
    // Page 1 (194, 6, 612 x 792) against the window (0, 700, 1000 x 900).
    const PdfPageInfo* r = v->getPageInfo(1);
    EXPECT_EQ(r->bitmapX, 0);
    EXPECT_EQ(r->bitmapY, 694);
    EXPECT_EQ(r->bitmapDx, 612);
    EXPECT_EQ(r->bitmapDy, 98);
    EXPECT_EQ(r->screenX, 194);
    EXPECT_EQ(r->screenY, 0);
    EXPECT_EQ(v->getPageNoByPoint(194, 98), 1);
    EXPECT_EQ(v->getPageNoByPoint(100, 50), 0);
    EXPECT_EQ(v->getPageNoByPoint(500, 120), 2);  // 810 - 700 = 110 down
    EXPECT_EQ(v->getCurrentPageNo(), 1);
    v->scrollYTo(799);  // page 1 ends at 798
    EXPECT_EQ(v->getCurrentPageNo(), 2);
}

TEST_F(DisplayModelLayoutTest, FitZoomsComeFromTheDrawArea) {
    struct Fit {
        int mode;
        double zoom, real;
    } const fits[] = {
        // Fit page, single: min(996 x 100 / 612, 888 x 100 / 792).
        {1, -1, 88800.0 / 792},
        // Fit width, continuous: the widest page (842) decides.
        {3, -2, 99600.0 / 842},
        // Fit width, two columns: (1000 - 2 - 2 - 4) / 2 = 496 a column.
        {4, -2, 49600.0 / 842},
        // Fit page, facing pages 1 and 2: 496 x 100 / 842 is the smallest.
        {2, -1, 49600.0 / 842},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.mode);
        DisplayModel* v = open(kMixed, f.mode, f.zoom);
        EXPECT_DOUBLE_EQ(v->getZoomReal(), f.real);
        EXPECT_EQ(v->getZoomVirtual(), f.zoom);
        EXPECT_EQ(viewer_.linesOf("ZoomChanged").back(),
                  "ZoomChanged " + std::to_string(static_cast<int>(f.real)));
    }
    // Single page, fit page, a page that fits: the vertical bar picks pages.
    DisplayModel* v = open(kMixed, 1, -1);
    v->goToPage(2, 0, -1);
    EXPECT_EQ(lastBar(1), "0 3 1 1");
}

TEST_F(DisplayModelLayoutTest, GoesToAPageInEveryMode) {
    struct Nav {
        int mode;
        double scrollY;
        int current;
    } const navs[] = {{1, 0, 3}, {2, 0, 3}, {3, 1417 - 6, 3}, {4, 810 - 6, 3}};
    for (const Nav& n : navs) {
        SCOPED_TRACE(n.mode);
        DisplayModel* v = open(kMixed, n.mode, 100);
        viewer_.clear();
        v->goToPage(3, 0, -1);
        EXPECT_EQ(v->getScrollY(), n.scrollY);
        EXPECT_EQ(v->getCurrentPageNo(), n.current);
        EXPECT_EQ(viewer_.linesOf("PageChanged").back(), "PageChanged 3 4");
        EXPECT_EQ(viewer_.linesOf("RequestRepaint").front(), "RequestRepaint 1");
        int x = -1, y = -1;
        v->getPageScrollOffset(&x, &y);
        EXPECT_EQ(y, 0);
        // Out of range: only the unchanged page is reported.
        viewer_.clear();
        v->goToPage(5, 0, -1);
        EXPECT_EQ(viewer_.lines(), (std::vector<std::string>{"PageChanged 3 4"}));
    }
}

TEST_F(DisplayModelLayoutTest, NavigationStopsAtTheEnds) {
    DisplayModel* v = open(kMixed, DisplayModel::kFacing, 100);
    EXPECT_FALSE(v->goToPrevPage(0));
    EXPECT_FALSE(v->goToFirstPage());
    EXPECT_TRUE(v->goToNextPage(0));
    EXPECT_EQ(v->getStartPage(), 3);
    EXPECT_FALSE(v->goToNextPage(0));
    EXPECT_FALSE(v->goToLastPage());
    EXPECT_TRUE(v->goToFirstPage());
    EXPECT_EQ(v->getStartPage(), 1);
    EXPECT_TRUE(v->goToLastPage());
    EXPECT_EQ(v->getCurrentPageNo(), 3);

    v = open(kMixed, DisplayModel::kContinuous, 100);
    EXPECT_FALSE(v->goToFirstPage());
    EXPECT_TRUE(v->goToLastPage());
    EXPECT_EQ(v->getCurrentPageNo(), 4);
    EXPECT_FALSE(v->goToNextPage(0));
    EXPECT_TRUE(v->goToPrevPage(0));
    EXPECT_EQ(v->getCurrentPageNo(), 3);
}

TEST_F(DisplayModelLayoutTest, RotationTakesOnlyRightAngles) {
    DisplayModel* v = open(kMixed, DisplayModel::kSinglePage, 100, 270);
    EXPECT_EQ(v->getRotation(), 270);
    v->setRotation(360);
    EXPECT_EQ(v->getRotation(), 0);
    v->setRotation(45);
    EXPECT_EQ(v->getRotation(), 0);
    v->setRotation(-90);
    EXPECT_EQ(v->getRotation(), 270);
    EXPECT_EQ(v->getPageInfo(1)->currentWidth, 792);
}

TEST_F(DisplayModelLayoutTest, ScrollingUpAtTheTopShowsTheBottomOfThePreviousPage) {
    DisplayModel* v = open(kMixed, DisplayModel::kSinglePage, 200);
    v->goToPage(3, 0, -1);
    v->scrollYBy(-10, true);
    // Page 2 at zoom 200 is 1190 high: 1190 - 900 from its top.
    EXPECT_EQ(v->getCurrentPageNo(), 2);
    EXPECT_EQ(v->getScrollY(), 290);
    // Scrolling within the page, clamped to the canvas.
    v->scrollYBy(10000, false);
    EXPECT_EQ(v->getScrollY(), v->getCanvasSize().height - 900);
    v->scrollYBy(10, true);  // at the bottom: the next page
    EXPECT_EQ(v->getCurrentPageNo(), 3);
    v->scrollXBy(-50);
    EXPECT_EQ(v->getScrollX(), 0);
}

TEST_F(DisplayModelLayoutTest, ChangingModeAndWindowSizeKeepsThePage) {
    DisplayModel* v = open(kMixed, DisplayModel::kSinglePage, 100);
    v->goToPage(3, 0, -1);
    viewer_.clear();
    v->changeDisplayMode(DisplayModel::kContinuous);
    EXPECT_EQ(v->getCurrentPageNo(), 3);
    EXPECT_TRUE(v->isPageShown(1));
    EXPECT_EQ(viewer_.linesOf("DisplayModeChanged"),
              (std::vector<std::string>{"DisplayModeChanged 3"}));
    v->changeDisplayMode(7);
    EXPECT_EQ(v->getDisplayMode(), DisplayModel::kContinuous);
    v->changeWindowSize(500, 400);
    EXPECT_EQ(v->getDrawArea().width, 500);
    EXPECT_EQ(v->getCurrentPageNo(), 3);
}

// Zooms and window sizes come from the host: whatever they are, the view
// stays usable and lays out finite pages.
TEST_F(DisplayModelLayoutTest, HostileZoomsAndSizesLeaveAUsableView) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    DisplayModel* v = open(kMixed, DisplayModel::kContinuous, 100);
    for (double z : {nan, inf, -inf, 0.0, -1.5, -3.0, 29.9, 1600.5, 1e300}) {
        SCOPED_TRACE(z);
        v->zoomTo(z);
        EXPECT_EQ(v->getZoomReal(), 100);
        EXPECT_EQ(v->getZoomVirtual(), 100);
    }
    // A first zoom that is refused lays out at 100.
    v = open(kMixed, DisplayModel::kContinuous, nan);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getZoomReal(), 100);

    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        v = open(kMixed, mode, -1, 0, 0, 0);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getZoomReal(), DisplayModel::kMinFitZoom);
        EXPECT_TRUE(std::isfinite(v->getCanvasSize().width));
        EXPECT_GT(v->getCanvasSize().height, 0);
        v->changeWindowSize(nan, -5);
        EXPECT_EQ(v->getWindowWidth(), 0);
        EXPECT_EQ(v->getWindowHeight(), 0);
        v->scrollXBy(50);
        v->scrollYBy(50, true);
        v->scrollYBy(nan, true);
        v->goToNextPage(0);
        EXPECT_GE(v->getScrollX(), 0);
        EXPECT_GE(v->getScrollY(), 0);
        v->changeWindowSize(1000, 900);
        EXPECT_GT(v->getZoomReal(), 50);
    }

    // Pages without a size do not divide the fit by zero.
    v = open({{0, 0, 0}, {612, 792, 0}}, DisplayModel::kContinuous, -2);
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->getZoomReal(), 99600.0 / 612);
    v = open({{0, 0, 0}}, DisplayModel::kSinglePage, -1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getZoomReal(), DisplayModel::kMaxZoom);
    EXPECT_EQ(v->getPageInfo(1)->currentWidth, 0);
}

TEST_F(DisplayModelLayoutTest, AViewNeedsADocumentWithPages) {
    win_ = std::make_unique<WindowInfo>(&viewer_);
    win_->setViewFactory(LayoutOnlyView::factory());
    EXPECT_EQ(win_->createView(100, 100, 100, 0, 1), nullptr);
    win_->openEngine(std::make_unique<ScriptedEngine>(std::vector<ScriptedPage>{}));
    EXPECT_EQ(win_->createView(100, 100, 100, 0, 1), nullptr);
    EXPECT_EQ(win_->getViewCount(), 0);
}

}  // namespace
}  // namespace quillon
