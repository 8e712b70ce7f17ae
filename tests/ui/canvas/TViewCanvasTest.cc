// The page canvas in the main window on the offscreen platform: its view
// settings, the mouse (drag, wheel, text selection), search, painting as
// pdftoppm renders with the frame outside the page, and repaints asked for by
// another thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "document/DisplayModelSplash.h"
#include "document/WindowInfo.h"
#include "platform/gfx/SystemClipboard.h"
#include "support/DisplayFixtures.h"
#include "support/RenderedPixels.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/canvas/PaintTimer.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

// Drives the main window's first canvas through its setters, mouse and wheel events, search and
// repaint requests, inside a 640 by 480 window. The canvas's view from sdm() exists only while a
// document is open, and open() opens path_ and waits for it. Results are compared with outside
// references: pdftoppm-style pixels from oracleRgb, and the selection and search output of the
// tool run through runCommand. Message boxes are captured by seam_ and read through boxes(), so a
// test clears seam_ before the call it checks. PaintTimer is also tested alone, with requests made
// from worker threads.
class TViewCanvasTest : public test::MainWindowFixture {
  protected:
    TViewCanvasTest() : MainWindowFixture(640, 480) {}

    TViewCanvas* canvas() { return window_.FirstCanvas(); }
    // Null until a document opens and null again after it closes, so callers that use it must open
    // first.
    DisplayModelSplash* view() { return canvas()->sdm(); }
    bool open() { return openAndWait(path_); }
};

// Accepted: -2, -1.5, -1 and the range 30 to 1600 inclusive. Refused: 29.9, 1600.5, 0, -3 and NaN,
// which fail every comparison.
TEST_F(TViewCanvasTest, ZoomSetterTakesFitsAndRealZoomsAndRefusesTheRest) {
    struct Row {
        double zoom;
        bool taken;
    };
    const Row rows[] = {{-2, true},  {-1.5, true}, {-1, true},    {30, true},      {1600, true},
                        {-3, false}, {0, false},   {29.9, false}, {1600.5, false}, {NAN, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        // Setting 77 first means a refused value must leave exactly 77. Clearing seam_ means the
        // one expected message box comes from this row alone.
        canvas()->set_ZoomValue(77);
        seam_.clear();
        canvas()->set_ZoomValue(row.zoom);
        if (row.taken) {
            EXPECT_EQ(canvas()->get_ZoomVirtual(), row.zoom);
            EXPECT_TRUE(boxes().empty());
        } else {
            EXPECT_EQ(canvas()->get_ZoomVirtual(), 77);
            EXPECT_EQ(boxes(), std::vector<std::string>{text(TViewCanvas::kTextBadZoom)});
        }
    }
}

TEST_F(TViewCanvasTest, RotationAndDisplayModeSettersWithAndWithoutADocument) {
    struct Row {
        int degrees, withoutView, withView;
    };
    // Without a view, the angle is brought within one turn in steps of 90, keeping its sign: 450
    // gives 90, -450 gives -90, and 100 rounds down to 90. With a view, negative angles become
    // positive: -90 gives 270.
    const Row rows[] = {{450, 90, 90},   {-90, -90, 270},  {100, 90, 90},
                        {180, 180, 180}, {-450, -90, 270}, {0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        canvas()->set_Rotation(row.degrees);
        EXPECT_EQ(canvas()->get_Rotation(), row.withoutView);
    }
    for (int mode : {0, 5, -1}) {
        seam_.clear();
        canvas()->set_DisplayMode(mode);
        // A refused mode keeps the continuous mode and shows one bad-mode message. Only modes 1 to
        // 4 are accepted.
        EXPECT_EQ(canvas()->get_DisplayMode(), DisplayModel::kContinuous);
        EXPECT_EQ(boxes(), std::vector<std::string>{text(TViewCanvas::kTextBadDisplayMode)});
    }
    // Settings made without a document are what the next document opens with.
    canvas()->set_ZoomValue(100);
    canvas()->set_Rotation(90);
    canvas()->set_DisplayMode(DisplayModel::kFacing);
    ASSERT_TRUE(open());
    EXPECT_EQ(view()->getZoomVirtual(), 100);
    EXPECT_EQ(view()->getRotation(), 90);
    EXPECT_EQ(view()->getDisplayMode(), DisplayModel::kFacing);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        canvas()->set_Rotation(row.degrees);
        EXPECT_EQ(canvas()->get_Rotation(), row.withView);
        EXPECT_EQ(view()->getRotation(), row.withView);
    }
    for (int mode = 1; mode <= 4; ++mode) {
        canvas()->set_DisplayMode(mode);
        EXPECT_EQ(view()->getDisplayMode(), mode);
    }
    canvas()->set_ZoomValue(-2);
    EXPECT_EQ(canvas()->get_ZoomVirtual(), -2);
    // The virtual zoom stays -2, while get_ZoomValue reports the view's real zoom, which here is
    // above 30.
    EXPECT_GT(canvas()->get_ZoomValue(), 30);
    EXPECT_EQ(canvas()->get_ZoomValue(), view()->getZoomReal());
}

TEST_F(TViewCanvasTest, PageSizesComeFromTheLayoutUnlessTheScreenIsLocked) {
    // With no document every query gives -1.
    EXPECT_EQ(canvas()->getPageSize(1, 0), -1);
    ASSERT_TRUE(open());
    EXPECT_EQ(canvas()->getPageSize(2, 0), 400);
    EXPECT_EQ(canvas()->getPageSize(2, 1), 300);
    EXPECT_EQ(canvas()->getPageSize(2, 2), 0);
    // Page 0 and page 4 (the document has three pages) and kinds 3 and -1 all fall outside the
    // valid range.
    for (auto [page, kind] : {std::pair{0, 0}, {4, 0}, {1, 3}, {1, -1}})
        EXPECT_EQ(canvas()->getPageSize(page, kind), -1);
    canvas()->setLockScreen(true);
    // A locked screen answers -1 even with a document open, and shows the default cursor.
    EXPECT_EQ(canvas()->getPageSize(1, 0), -1);
    EXPECT_EQ(canvas()->cursorId(), TViewCanvas::kCursorDefault);
}

TEST_F(TViewCanvasTest, TheViewIsForgottenWhenTheDocumentCloses) {
    ASSERT_TRUE(open());
    ASSERT_NE(view(), nullptr);
    window_.GetWindowInfo()->closeDocument();
    EXPECT_EQ(view(), nullptr);
    // Settings and painting go on without a view.
    canvas()->set_ZoomValue(200);
    EXPECT_EQ(canvas()->get_ZoomValue(), 200);
    // The mask drops the alpha byte so only the RGB value is compared with the background colour.
    EXPECT_EQ(canvas()->grab().toImage().pixel(5, 5) & 0xFFFFFF, WindowInfo::kBackgroundColour);
}

// Every pixel of a visible page, its first and last rows and columns too, is
// the page as pdftoppm renders it at the same scale; the frame runs one
// pixel outside the page and the shadow beyond the frame, right and below.
// The view is scrolled so that page 2 shows whole and page 1's foot above it.
TEST_F(TViewCanvasTest, AGrabShowsEachVisiblePageAsPdftoppmRendersItFramedOutside) {
    canvas()->set_ZoomValue(100);
    ASSERT_TRUE(open());
    // Scrolls so that page 2's top lands 8 pixels below the window's top edge, leaving the end of
    // page 1 above it.
    view()->scrollYTo(view()->getPageInfo(2)->currentY - 8);
    // Waits until pending page bitmaps are drawn, so the grab does not catch placeholders.
    ASSERT_TRUE(canvas()->waitRefreshen());
    const QImage grabbed = canvas()->grab().toImage();
    ASSERT_EQ(grabbed.width(), canvas()->width());
    EXPECT_EQ(grabbed.pixel(0, 0) & 0xFFFFFF, WindowInfo::kBackgroundColour);
    auto at = [&](int x, int y) { return grabbed.pixel(x, y) & 0xFFFFFFu; };
    const int shadow = DisplayModelSplash::kShadowOffset;
    int checked = 0, whole = 0;
    for (int p = 1; p <= 3; ++p) {
        const PdfPageInfo* r = view()->getPageInfo(p);
        // Pages scrolled out of the window are skipped; the test later requires at least two pages
        // to have been compared.
        if (!r->shown || !r->visible) continue;
        SCOPED_TRACE("page " + std::to_string(p));
        const test::Rgb oracle = test::oracleRgb(path_, p, 72);
        ASSERT_GT(oracle.width, 0);
        const test::ShownPageCompare c = test::compareShownPage(oracle, *r, at);
        // The count of compared pixels must equal the whole shown bitmap, so no row or column is
        // left out.
        EXPECT_EQ(c.total, r->bitmapDx * r->bitmapDy);
        EXPECT_EQ(c.differ, 0);
        ++checked;
        // Each side of the page that the window shows, with the frame
        // beside it and the shadow beyond the right and the bottom frame.
        const int x = r->screenX, y = r->screenY, w = r->bitmapDx, h = r->bitmapDy;
        // The full width must be shown, with one column free on the left for the frame and room on
        // the right for the frame and the whole shadow.
        const bool across =
            w == static_cast<int>(r->currentWidth) && x >= 1 && x + w + shadow < grabbed.width();
        // bitmapY of 0 means the page's top row is on screen, and y >= 1 leaves a row above it for
        // the frame.
        const bool top = r->bitmapY == 0 && y >= 1;
        const bool foot = r->bitmapY + h == static_cast<int>(r->currentHeight) &&
                          y + h + shadow < grabbed.height();
        // The frame and shadow are sampled at the page's middle row, and only on pages taller than
        // twice the shadow offset.
        if (across && h > 2 * shadow) {
            const int mid = y + h / 2;
            EXPECT_EQ(at(x - 1, mid), DisplayModelSplash::kFrameColour);
            EXPECT_EQ(at(x + w, mid), DisplayModelSplash::kFrameColour);
            for (int d = 1; d <= shadow; ++d)
                EXPECT_EQ(at(x + w + d, mid), DisplayModelSplash::kShadowColour) << d;
        }
        if (top) {
            EXPECT_EQ(at(x + w / 2, y - 1), DisplayModelSplash::kFrameColour);
        }
        if (foot) {
            EXPECT_EQ(at(x + w / 2, y + h), DisplayModelSplash::kFrameColour);
            for (int d = 1; d <= shadow; ++d)
                EXPECT_EQ(at(x + w / 2, y + h + d), DisplayModelSplash::kShadowColour) << d;
        }
        if (across && top && foot) ++whole;
    }
    EXPECT_GE(checked, 2);
    EXPECT_GE(whole, 1);
}

// At zoom 200 the page is taller than the window, so there is room to scroll. Dragging up by 100
// pixels scrolls down by exactly 100.
TEST_F(TViewCanvasTest, DraggingThePageScrollsTheView) {
    canvas()->set_ZoomValue(200);
    ASSERT_TRUE(open());
    const double before = view()->getScrollY();
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(canvas(), QPoint(300, 200));
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(view()->getScrollY(), before + 100);
    // The scroll bar follows the view, and moving it moves the view back.
    EXPECT_EQ(window_.verticalBar()->value(), static_cast<int>(before + 100));
    window_.verticalBar()->setValue(static_cast<int>(before));
    EXPECT_EQ(view()->getScrollY(), before);
}

TEST_F(TViewCanvasTest, TheWheelScrollsOnlyInAnActiveUnlockedWindow) {
    canvas()->set_ZoomValue(200);
    ASSERT_TRUE(open());
    window_.activateWindow();
    // The wheel is tested only after the window really is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(200, 200), canvas()->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas(), &e);
    };
    // Each wheel notch is 120 units. With three scroll lines (Qt's default), step is 40, one notch
    // is 3 lines, and the view moves 3 × 16 = 48 pixels.
    const int step = 120 / QApplication::wheelScrollLines();
    const double start = view()->getScrollY();
    wheel(-120);  // a notch down
    EXPECT_EQ(view()->getScrollY(), start + 120 / step * 16);
    wheel(120);
    EXPECT_EQ(view()->getScrollY(), start);
    canvas()->setLockScreen(true);
    wheel(-120);
    EXPECT_EQ(view()->getScrollY(), start);
    canvas()->setLockScreen(false);
    // With no message window the wheel is ignored as well, just as under the lock.
    canvas()->setMessageWindow(nullptr);
    wheel(-120);
    EXPECT_EQ(view()->getScrollY(), start);
}

TEST_F(TViewCanvasTest, ASelectionCopiesWhatTheToolSelects) {
    ASSERT_TRUE(open());
    struct Row {
        int page;
        double x0, y0, x1, y1;
    };
    // Rectangles in page points measured from the page's top left corner.
    const Row rows[] = {{1, 10, 10, 290, 80}, {1, 10, 30, 120, 60}, {2, 5, 5, 395, 295}};
    // Single-page mode makes goToPage show just the row's page.
    canvas()->set_DisplayMode(DisplayModel::kSinglePage);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        view()->goToPage(row.page, 0, 0);
        ASSERT_TRUE(canvas()->waitRefreshen());
        view()->setToolMode(DisplayModelSplash::kToolSelectText);
        EXPECT_EQ(canvas()->cursorId(),
                  view()->isOverText() ? TViewCanvas::kCursorIBeam : TViewCanvas::kCursorDefault);
        const PdfPageInfo* r = view()->getPageInfo(row.page);
        // Flips y to PDF user space, where y grows upward from the bottom, and adds the crop box
        // offset. On a 300-point page, y0 = 10 becomes 290 plus cropOffsetY.
        double x0 = row.x0 + r->cropOffsetX, y0 = r->pageHeight - row.y0 + r->cropOffsetY;
        double x1 = row.x1 + r->cropOffsetX, y1 = r->pageHeight - row.y1 + r->cropOffsetY;
        view()->cvtUserToScreen(row.page, &x0, &y0);
        view()->cvtUserToScreen(row.page, &x1, &y1);
        const QPoint from(static_cast<int>(x0), static_cast<int>(y0));
        const QPoint to(static_cast<int>(x1), static_cast<int>(y1));
        QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, to);

        // The tool gets the unconverted top-left coordinates, and the text it prints must be what
        // the drag put on the clipboard.
        const test::CommandResult tool =
            test::runCommand({test::toolPath(), "select", path_.string(), std::to_string(row.page),
                              std::to_string(row.x0), std::to_string(row.y0),
                              std::to_string(row.x1), std::to_string(row.y1)});
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        EXPECT_FALSE(tool.out.empty());
        EXPECT_EQ(SystemClipboard::text(), tool.out);
    }
}

TEST_F(TViewCanvasTest, SearchFindsWhatTheEngineFinds) {
    ASSERT_TRUE(open());
    const test::CommandResult tool =
        test::runCommand({test::toolPath(), "find", path_.string(), "beta"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    std::vector<int> enginePages;
    std::istringstream lines(tool.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("page ", 0) == 0) enginePages.push_back(std::stoi(line.substr(5)));
    ASSERT_EQ(enginePages.size(), 3u);

    // A hit returns 1, and findCount then holds all three matches while findFirst is false.
    ASSERT_EQ(canvas()->SearchText(u"beta", false, true, true), 1);
    EXPECT_EQ(canvas()->findCount(), 3);
    EXPECT_FALSE(canvas()->findFirst());
    std::vector<int> shown{view()->getSearchHitPage()};
    // The same text again goes on from the hit instead of counting anew.
    while (canvas()->SearchText(u"beta", false, true, true) == 1)
        shown.push_back(view()->getSearchHitPage());
    EXPECT_EQ(shown, enginePages);
    // seam_ was not cleared in this test, so the one box is the not-found message after the last
    // hit; the hits themselves show none.
    EXPECT_EQ(boxes(), std::vector<std::string>{text(TViewCanvas::kTextNotFound)});

    seam_.clear();
    EXPECT_EQ(canvas()->SearchText(u"no such words", false, true, true), 0);
    EXPECT_EQ(canvas()->findCount(), 0);
    // A failed search resets the state: no count, findFirst true, and SearchNext returns 0 with
    // one more not-found box.
    EXPECT_TRUE(canvas()->findFirst());
    EXPECT_EQ(canvas()->SearchNext(), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{text(TViewCanvas::kTextNotFound)});
    // Upwards from the last page.
    ASSERT_EQ(canvas()->SearchText(u"BETA", false, true, false), 1);
    EXPECT_EQ(view()->getSearchHitPage(), 3);
    EXPECT_EQ(canvas()->findCount(), 3);
    EXPECT_EQ(canvas()->SearchPrev(), 1);
    EXPECT_EQ(view()->getSearchHitPage(), 2);
}

TEST_F(TViewCanvasTest, ABurstOfRepaintRequestsFromAnotherThreadPaintsOnce) {
    // Lets paints from window creation finish before counting.
    QTest::qWait(100);
    const int before = canvas()->paintCount();
    std::thread worker([this] {
        for (int k = 0; k < 50; ++k) window_.RequestRepaint(true);
    });
    worker.join();
    // Nothing is painted before the timer fires.
    QCoreApplication::processEvents();
    // Fifty requests from another thread only arm the timer; after two intervals exactly one paint
    // has been done.
    EXPECT_TRUE(window_.paintTimer()->isArmed());
    EXPECT_EQ(canvas()->paintCount(), before);
    QTest::qWait(PaintTimer::kDefaultIntervalMs * 2);
    EXPECT_EQ(canvas()->paintCount(), before + 1);
}

// While the screen shows a page still waiting for its bitmap, a request from
// the render thread repaints at once; otherwise it waits for the timer.
TEST_F(TViewCanvasTest, ARequestRepaintsAtOnceWhileAPageWaitsForItsBitmap) {
    int fired = 0;
    bool waiting = true;
    PaintTimer timer([&fired] { ++fired; });
    // While the predicate is true, a request from another thread fires once the event loop runs,
    // and leaves the timer unarmed.
    timer.setUrgent([&waiting] { return waiting; });
    std::thread([&timer] { timer.request(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isArmed());
    waiting = false;
    // With the predicate false the same request only arms the timer, which fires one interval
    // later.
    std::thread([&timer] { timer.request(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer.isArmed());
    QTest::qWait(PaintTimer::kDefaultIntervalMs * 2);
    EXPECT_EQ(fired, 2);
}

TEST_F(TViewCanvasTest, ARequestThatArrivesAfterTheTimerIsGoneDoesNothing) {
    std::atomic<int> fired{0};
    auto* timer = new PaintTimer([&fired] { ++fired; });
    timer->setInterval(1);
    std::thread worker([timer] { timer->request(); });
    worker.join();
    // The timer is deleted after the worker's request but before the event loop runs. With a 1 ms
    // interval and 20 ms of waiting, no call arrives.
    delete timer;
    QTest::qWait(20);
    EXPECT_EQ(fired.load(), 0);
}

TEST_F(TViewCanvasTest, CursorsFollowTheTool) {
    ASSERT_TRUE(open());
    // Drag is the tool right after opening.
    EXPECT_EQ(canvas()->cursorId(), TViewCanvas::kCursorDrag);
    view()->setToolMode(DisplayModelSplash::kToolSnapshot);
    EXPECT_EQ(canvas()->cursorId(), TViewCanvas::kCursorCross);
    EXPECT_EQ(canvas()->cursor().shape(), Qt::CrossCursor);
    // The lock overrides the tool's cursor. The drag below neither scrolls the view nor starts a
    // selection.
    canvas()->setLockScreen(true);
    EXPECT_EQ(canvas()->cursorId(), TViewCanvas::kCursorDefault);
    // Under LockScreen the mouse does nothing.
    const double before = view()->getScrollY();
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(canvas(), QPoint(300, 100));
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    EXPECT_EQ(view()->getScrollY(), before);
    EXPECT_FALSE(view()->isSelectionShown());
}

}  // namespace
}  // namespace quillon
