// The display model on the renderer: coordinates, painting from the cache
// (against pdftoppm), links, the mouse tools, text selection and search,
// with the worker rendering meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/TPDFViewer.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Clipboard.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/PictureContext.h"
#include "support/DisplayFixtures.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::vector<test::WordsPage> threePages() {
    return test::threeWordsPages();
}

class DisplayModelSplashTest : public ::testing::Test {
  protected:
    void open(const std::string& bytes) {
        path_ = dir_ / "doc.pdf";
        test::writeFile(path_, bytes);
        win_.setViewFactory(DisplayModelSplash::factory());
        win_.setRenderingEngine(startEngine());
        ASSERT_TRUE(win_.openFile(Utf8ToWide(path_.string()).c_str(), nullptr));
    }
    DisplayModelSplash* view(double w, double h, double zoom, int rotation, int mode) {
        return static_cast<DisplayModelSplash*>(win_.createView(w, h, zoom, rotation, mode));
    }
    bool waitForVisible(DisplayModelSplash* v) {
        return log_.waitFor(
            [&] {
                if (!v->areVisiblePagesCached()) {
                    v->queueVisiblePages();
                    return false;
                }
                return true;
            },
            60000);
    }

    test::TempDir dir_;
    fs::path path_;
    ViewerLog log_;
    WindowInfo win_{&log_};
};

TEST_F(DisplayModelSplashTest, PagePointsRoundTripThroughTheScreenInEveryModeAndRotation) {
    auto pages = threePages();
    pages[2].rotate = 90;
    open(test::wordsPdf(pages));
    for (int mode = 1; mode <= 4; ++mode) {
        for (int rotation : {0, 90, 180, 270}) {
            for (double zoom : {100.0, 73.5, 250.0}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " rotation " +
                             std::to_string(rotation) + " zoom " + std::to_string(zoom));
                DisplayModelSplash* v = view(900, 700, zoom, rotation, mode);
                ASSERT_NE(v, nullptr);
                for (int page = 1; page <= 3; ++page) {
                    v->goToPage(page, 0, 0);
                    const PdfPageInfo* r = v->getPageInfo(page);
                    ASSERT_TRUE(r->visible);
                    for (const auto& pt : {std::pair{30.0, 40.0}, std::pair{100.0, 200.0}}) {
                        double x = pt.first, y = pt.second;
                        v->cvtUserToScreen(page, &x, &y);
                        if (x < r->screenX || x > r->screenX + r->bitmapDx || y < r->screenY ||
                            y > r->screenY + r->bitmapDy)
                            continue;  // scrolled off at this zoom
                        int back = 0;
                        v->cvtScreenToUser(&back, &x, &y);
                        EXPECT_EQ(back, page);
                        // Half a pixel of rounding, in points.
                        const double tol = 0.5 / (zoom / 100) + 1e-6;
                        EXPECT_NEAR(x, pt.first, tol);
                        EXPECT_NEAR(y, pt.second, tol);
                    }
                }
                win_.freeView(v);
            }
        }
    }
}

TEST_F(DisplayModelSplashTest, APointBetweenPagesIsOnNoPage) {
    open(test::wordsPdf(threePages()));
    DisplayModelSplash* v = view(900, 2000, 100, 0, DisplayModel::kContinuous);
    const PdfPageInfo* r = v->getPageInfo(1);
    double x = r->screenX + 10, y = r->screenY + r->bitmapDy + 5;  // in the row gap
    int page = -1;
    v->cvtScreenToUser(&page, &x, &y);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(x, r->screenX + 10);
}

TEST_F(DisplayModelSplashTest, APaintedViewShowsEachVisiblePageAsPdftoppmRendersIt) {
    ASSERT_TRUE(ensureGuiApplication());
    open(test::wordsPdf(threePages()));
    struct Case {
        int mode;
        double scrollY;
    } const cases[] = {{DisplayModel::kContinuous, 0},
                       {DisplayModel::kContinuous, 250},
                       {DisplayModel::kContinuousFacing, 0},
                       {DisplayModel::kSinglePage, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        DisplayModelSplash* v = view(800, 600, 100, 0, c.mode);
        ASSERT_NE(v, nullptr);
        if (c.scrollY > 0) v->scrollYBy(c.scrollY, false);
        ASSERT_TRUE(waitForVisible(v));
        PictureContext picture(800, 600);
        win_.paintView(v, &picture, 800, 600);
        // Outside the pages: the background.
        EXPECT_EQ(picture.pixel(0, 0), WindowInfo::kBackgroundColour);
        int checked = 0;
        for (int p = 1; p <= 3; ++p) {
            const PdfPageInfo* r = v->getPageInfo(p);
            if (!r->shown || !r->visible) continue;
            const test::Rgb oracle = test::oracleRgb(path_, p, 72);
            ASSERT_GT(oracle.width, 0);
            const test::ShownPageCompare c = test::compareShownPage(
                oracle, *r, [&](int x, int y) { return picture.pixel(x, y); });
            EXPECT_GT(c.total, 1000) << "page " << p;
            EXPECT_EQ(c.differ, 0) << "page " << p;
            // The frame's left edge, just outside the page.
            EXPECT_EQ(picture.pixel(r->screenX - 1, r->screenY + r->bitmapDy / 2),
                      DisplayModelSplash::kFrameColour);
            ++checked;
        }
        EXPECT_GT(checked, 0);
        win_.freeView(v);
    }
}

TEST_F(DisplayModelSplashTest, APageWithoutABitmapPaintsWhiteInsideItsFrame) {
    open(test::wordsPdf(threePages()));
    DisplayModelSplash* v = view(800, 600, 100, 0, DisplayModel::kSinglePage);
    // Nothing rendered yet for this view's page at another zoom.
    win_.getRenderThread()->beginBusy();
    v->zoomTo(177);
    PictureContext picture(800, 600);
    win_.paintView(v, &picture, 800, 600);
    const PdfPageInfo* r = v->getPageInfo(1);
    EXPECT_EQ(picture.pixel(r->screenX + 30, r->screenY + 30), WindowInfo::kPageColour);
    // The page's last column is the page's; the shadow lies beyond the frame.
    EXPECT_EQ(picture.pixel(r->screenX + r->bitmapDx - 1, r->screenY + 30),
              WindowInfo::kPageColour);
    EXPECT_EQ(picture.pixel(r->screenX + r->bitmapDx + 2, r->screenY + 30),
              DisplayModelSplash::kShadowColour);
    win_.getRenderThread()->endBusy();
}

TEST_F(DisplayModelSplashTest, ALinksRectangleOnScreenCoversTheWordsPdftotextReports) {
    // Page 1 links "gamma" to page 3 (explicit destination) and "epsilon"
    // to the named destination "there" (page 2); page 2 has a NextPage and
    // a nextpage action.
    const int more = test::firstMoreObject(3);
    std::vector<test::WordsPage> pages = threePages();
    const auto words0 = [&] {
        test::writeFile(dir_ / "plain.pdf", test::wordsPdf(pages));
        return test::pdftotextWords(dir_ / "plain.pdf");
    }();
    auto box = [&](int page, const std::string& text) {
        for (const auto& w : words0)
            if (w.page == page && w.text == text) return w;
        ADD_FAILURE() << "no word " << text;
        return test::BoxWord{};
    };
    const double h1 = pages[0].height, h2 = pages[1].height;
    auto rect = [](const test::BoxWord& w, double h) {
        return "/Rect [" + std::to_string(w.xMin) + " " + std::to_string(h - w.yMax) + " " +
               std::to_string(w.xMax) + " " + std::to_string(h - w.yMin) + "]";
    };
    const test::BoxWord gamma = box(1, "gamma"), epsilon = box(1, "epsilon");
    const test::BoxWord zeta = box(2, "zeta"), iota = box(2, "iota");
    pages[0].extra =
        "/Annots [" + std::to_string(more) + " 0 R " + std::to_string(more + 1) + " 0 R]";
    pages[1].extra =
        "/Annots [" + std::to_string(more + 2) + " 0 R " + std::to_string(more + 3) + " 0 R]";
    open(test::wordsPdf(
        pages, "/Names << /Dests << /Names [(there) [6 0 R /XYZ 0 300 0]] >> >>",
        {"<< /Type /Annot /Subtype /Link " + rect(gamma, h1) + " /Dest [8 0 R /Fit] >>",
         "<< /Type /Annot /Subtype /Link " + rect(epsilon, h1) + " /A << /S /GoTo /D (there) >> >>",
         "<< /Type /Annot /Subtype /Link " + rect(zeta, h2) + " /A << /S /Named /N /nextpage >> >>",
         "<< /Type /Annot /Subtype /Link " + rect(iota, h2) +
             " /A << /S /Named /N /NextPage >> >>"}));
    DisplayModelSplash* v = view(800, 600, 100, 0, DisplayModel::kSinglePage);

    // The link's rectangle, converted to the window, selects its word.
    const PageLinks* links = win_.getEngine()->getLinks(1);
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const PageLink& l = (*links)[static_cast<size_t>(k)];
        const DoubleRect s = v->rectCvtUserToScreen(1, {l.x1, l.y1, l.x2 - l.x1, l.y2 - l.y1});
        // Its top and bottom edges a little inside, so that they cut the
        // line and the selection keeps to the characters under it.
        v->setSelectionRect(static_cast<int>(s.x), static_cast<int>(s.y) + 3, static_cast<int>(s.w),
                            static_cast<int>(s.h) - 6);
        v->buildTextSelection();
        EXPECT_EQ(v->getSelectedText(), k == 0 ? "gamma" : "epsilon");
    }

    struct Case {
        int page;
        test::BoxWord word;
        double height;
        int expectedPage;
    } const cases[] = {
        {1, gamma, h1, 3},    // explicit destination
        {1, epsilon, h1, 2},  // named destination
        {2, zeta, h2, 2},     // a name in the wrong case does nothing
        {2, iota, h2, 3},     // NextPage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.text);
        v->goToPage(c.page, 0, 0);
        double x = (c.word.xMin + c.word.xMax) / 2, y = c.height - (c.word.yMin + c.word.yMax) / 2;
        v->cvtUserToScreen(c.page, &x, &y);
        // Hover, press and release over the same link.
        v->onMouseMove(static_cast<int>(x), static_cast<int>(y));
        EXPECT_EQ(v->getHoverLinkPage(), c.page);
        v->onLButtonDown(static_cast<int>(x), static_cast<int>(y));
        v->onLButtonUp(static_cast<int>(x), static_cast<int>(y));
        EXPECT_EQ(v->getCurrentPageNo(), c.expectedPage);
    }
    // Moving off the link before the release cancels it.
    v->goToPage(1, 0, 0);
    double x = (gamma.xMin + gamma.xMax) / 2, y = h1 - (gamma.yMin + gamma.yMax) / 2;
    v->cvtUserToScreen(1, &x, &y);
    v->onMouseMove(static_cast<int>(x), static_cast<int>(y));
    v->onLButtonDown(static_cast<int>(x), static_cast<int>(y));
    v->onLButtonUp(static_cast<int>(x), static_cast<int>(y) + 60);
    EXPECT_EQ(v->getCurrentPageNo(), 1);
}

TEST_F(DisplayModelSplashTest, DraggingMovesThePageWithTheMouse) {
    open(test::wordsPdf(threePages()));
    DisplayModelSplash* v = view(500, 300, 100, 0, DisplayModel::kContinuous);
    v->scrollYBy(200, false);
    const double before = v->getScrollY();
    // Down at 250, up at 150 without a move between: the page goes up 100
    // pixels with the pointer, so the view scrolls down by as much.
    v->onLButtonDown(100, 250);
    EXPECT_EQ(v->getMouseState(), DisplayModelSplash::kDragging);
    v->onLButtonUp(100, 150);
    EXPECT_EQ(v->getScrollY(), before + 100);
    EXPECT_EQ(v->getMouseState(), DisplayModelSplash::kIdle);
    // With moves between, the same.
    v->onLButtonDown(100, 150);
    v->onMouseMove(100, 170);
    v->onMouseMove(100, 200);
    v->onLButtonUp(100, 250);
    EXPECT_EQ(v->getScrollY(), before);
}

// The annotation under the pointer follows it in drag mode, and the canvas
// is told to choose its cursor again only when it changes.
TEST_F(DisplayModelSplashTest, TheHoverAnnotationIsTheOneUnderThePointer) {
    const int more = test::firstMoreObject(1);
    std::vector<test::WordsPage> pages{{{"one"}}};
    pages[0].extra =
        "/Annots [" + std::to_string(more) + " 0 R " + std::to_string(more + 1) + " 0 R]";
    open(test::wordsPdf(pages, "",
                        {"<< /Type /Annot /Subtype /Square /Rect [50 300 150 350] >>",
                         "<< /Type /Annot /Subtype /Text /Rect [200 50 280 120] >>"}));
    DisplayModelSplash* v = view(500, 600, 100, 0, DisplayModel::kSinglePage);
    ASSERT_NE(v, nullptr);
    int cursorUpdates = 0;
    v->setCursorUpdateHandler([&] { ++cursorUpdates; });
    auto moveTo = [&](double px, double py) {
        v->cvtUserToScreen(1, &px, &py);
        v->onMouseMove(static_cast<int>(px), static_cast<int>(py));
    };
    struct Case {
        double x, y;
        const char* subtype;  // null: none
        bool changed;
    } const cases[] = {
        {100, 325, "Square", true}, {120, 340, "Square", false}, {240, 80, "Text", true},
        {20, 20, nullptr, true},    {175, 200, nullptr, false},  {60, 310, "Square", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const int before = cursorUpdates;
        moveTo(c.x, c.y);
        Annot* hover = v->getHoverAnnot();
        if (c.subtype) {
            ASSERT_NE(hover, nullptr);
            EXPECT_STREQ(hover->getSubtype(), c.subtype);
        } else {
            EXPECT_EQ(hover, nullptr);
        }
        EXPECT_EQ(cursorUpdates - before, c.changed ? 1 : 0);
    }
    // Off every page: none.
    v->onMouseMove(-50, -50);
    EXPECT_EQ(v->getHoverAnnot(), nullptr);
    // An annotation removed while it is the hover one is not reached again.
    moveTo(240, 80);
    ASSERT_NE(v->getHoverAnnot(), nullptr);
    Annots* annots = win_.getDoc()->getPage(1)->getAnnots();
    ASSERT_TRUE(annots->removeAt(1));
    EXPECT_EQ(v->getHoverAnnot(), nullptr);
}

TEST_F(DisplayModelSplashTest, ASelectionOverTwoPagesGivesTheFirstPagesTextFirst) {
    open(test::wordsPdf(threePages()));
    DisplayModelSplash* v = view(900, 1400, 100, 0, DisplayModel::kContinuous);
    v->setToolMode(DisplayModelSplash::kToolSelectText);
    const PdfPageInfo* r1 = v->getPageInfo(1);
    const PdfPageInfo* r2 = v->getPageInfo(2);
    v->onLButtonDown(r2->screenX + r2->bitmapDx - 1, r2->screenY + 70);
    // Between the first and second lines of page 1 (their boxes end at 45
    // and start at 46.8 points from the top).
    v->onMouseMove(r1->screenX + 1, r1->screenY + 46);
    v->onLButtonUp(r1->screenX + 1, r1->screenY + 46);
    const std::string text = v->getSelectedText();
    EXPECT_NE(text.find("delta epsilon"), std::string::npos) << text;
    EXPECT_NE(text.find("iota kappa beta"), std::string::npos) << text;
    EXPECT_LT(text.find("delta"), text.find("zeta")) << text;
    EXPECT_EQ(text.find("alpha"), std::string::npos) << text;

    // A click without a move selects nothing, in either selecting tool.
    for (int tool : {DisplayModelSplash::kToolSelectText, DisplayModelSplash::kToolSnapshot}) {
        v->setToolMode(tool);
        v->onLButtonDown(300, 300);
        v->onLButtonUp(300, 300);
        EXPECT_FALSE(v->isSelectionShown());
        EXPECT_EQ(v->getSelectedText(), "");
    }
}

// What was put on the clipboard.
class RecordingClipboard final : public Clipboard {
  public:
    bool setText(const std::string& utf8) override {
        text = utf8;
        return true;
    }
    bool setPicture(const Picture& p) override {
        picture = p;
        return true;
    }
    std::string text;
    Picture picture;
};

// An edit that tells of its page (Page::notifyChanged, as the seal code and
// the page editors do) has the page drawn again: the window state hears the
// document's notice itself, so nobody asks it to.
TEST_F(DisplayModelSplashTest, AChangedPageIsDrawnAgainOnItsOwnNotice) {
    open(test::wordsPdf(threePages()));
    DisplayModelSplash* v = view(600, 500, 100, 0, DisplayModel::kSinglePage);
    ASSERT_TRUE(waitForVisible(v));
    double x = 50, y = 50;
    v->cvtUserToScreen(1, &x, &y);
    PictureContext picture(600, 500);
    win_.paintView(v, &picture, 600, 500);
    EXPECT_NE(picture.pixel(static_cast<int>(x), static_cast<int>(y)), 0xFF0000u);

    Page* page = v->getDoc()->getPage(1);
    {
        std::lock_guard<Page> hold(*page);
        ASSERT_TRUE(
            page->addContentLocked(page->newContentStream("1 0 0 rg 0 0 100 100 re f"), false));
    }
    page->notifyChanged();
    ASSERT_TRUE(waitForVisible(v));
    win_.paintView(v, &picture, 600, 500);
    EXPECT_EQ(picture.pixel(static_cast<int>(x), static_cast<int>(y)), 0xFF0000u);
}

TEST_F(DisplayModelSplashTest, ASnapshotCopiesTheAreaAsPaintedAndShowsItBlack) {
    open(test::wordsPdf(threePages()));
    RecordingClipboard clipboard;
    win_.setClipboard(&clipboard);
    DisplayModelSplash* v = view(600, 500, 100, 0, DisplayModel::kSinglePage);
    ASSERT_TRUE(waitForVisible(v));
    v->setToolMode(DisplayModelSplash::kToolSnapshot);
    const PdfPageInfo* r = v->getPageInfo(1);
    // From the bottom right to the top left of an area over the blue box.
    const int x0 = r->screenX + 30, y0 = r->screenY + 330;
    v->onLButtonDown(x0 + 40, y0 + 30);
    v->onMouseMove(x0 + 10, y0 + 5);
    PictureContext picture(600, 500);
    win_.paintView(v, &picture, 600, 500);
    // While the button is down the area is outlined in red.
    EXPECT_EQ(picture.pixel(x0 + 10, y0 + 10), DisplayModelSplash::kSelectionColour);
    EXPECT_TRUE(clipboard.picture.isNull());
    v->onLButtonUp(x0, y0);
    ASSERT_TRUE(v->isSelectionShown());
    win_.paintView(v, &picture, 600, 500);
    ASSERT_EQ(clipboard.picture.width(), 40);
    ASSERT_EQ(clipboard.picture.height(), 30);
    // The box's colour, as painted; then black on the screen.
    EXPECT_EQ(clipboard.picture.pixel(20, 15) & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(picture.pixel(x0 + 20, y0 + 15), 0u);
    EXPECT_EQ(log_.linesOf("ClipboardCopied").size(), 1u);
}

TEST_F(DisplayModelSplashTest, TextOfARectangleIsTheTextTheSelectionCopies) {
    open(test::wordsPdf(threePages()));
    DisplayModelSplash* v = view(900, 1400, 100, 0, DisplayModel::kContinuous);
    GString text;
    // The second line of page 1: 24 points below the first, at y 336 up.
    EXPECT_EQ(v->getTextInRect(1, 10, 330, 280, 20, &text), 0);
    EXPECT_EQ(std::string(text.getCString(), static_cast<size_t>(text.getLength())),
              "delta epsilon");
    EXPECT_EQ(v->getTextInRect(9, 0, 0, 10, 10, &text), 0);
}

// Every hit of a plain search of pdftotext's words, in order, forward and
// backward, with the hit scrolled into view.
TEST_F(DisplayModelSplashTest, FindsEveryHitPdftotextHasInOrder) {
    std::vector<test::WordsPage> pages;
    for (int i = 0; i < 12; ++i)
        pages.push_back(
            {{"page " + std::to_string(i + 1) + " Beta", i % 3 ? "x beta y" : "none", "BETA"}});
    open(test::wordsPdf(pages));
    std::vector<std::pair<int, double>> expected;  // page, xMin
    for (const auto& w : test::pdftotextWords(path_)) {
        std::string lower = w.text;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower == "beta") expected.push_back({w.page, w.xMin});
    }
    ASSERT_EQ(expected.size(), 12u * 2 + 8u);
    DisplayModelSplash* v = view(600, 500, 100, 0, DisplayModel::kContinuous);
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        std::vector<std::pair<int, double>> found;
        int page = forward ? 1 : 12;
        for (bool first = true;; first = false) {
            page = v->findText(u"beta", first, page, false, forward);
            if (page == 0) break;
            ASSERT_EQ(v->getSearchHitPage(), page);
            found.push_back({page, v->getSearchHitRect().x + 1.5});
            EXPECT_TRUE(v->isPageVisible(page));
            ASSERT_LT(found.size(), 100u);
        }
        std::vector<std::pair<int, double>> want = expected;
        if (!forward) std::reverse(want.begin(), want.end());
        ASSERT_EQ(found.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(found[k].first, want[k].first) << k;
            EXPECT_NEAR(found[k].second, want[k].second, 0.5) << k;
        }
    }
    // Case kept: only the words spelled so.
    int hits = 0;
    for (int page = 1, first = 1; (page = v->findText(u"BETA", first, page, true, true)) != 0;
         first = 0)
        ++hits;
    EXPECT_EQ(hits, 12);
    // A click clears the hit.
    ASSERT_GT(v->findText(u"beta", true, 1, false, true), 0);
    v->onLButtonDown(5, 5);
    v->onLButtonUp(5, 5);
    EXPECT_EQ(v->getSearchHitPage(), 0);
}

// Painting and scrolling on the user-interface thread while the worker
// renders into the same caches (run under ThreadSanitizer too).
TEST_F(DisplayModelSplashTest, PaintsWhileTheWorkerRenders) {
    std::vector<test::WordsPage> pages;
    for (int i = 0; i < 20; ++i) pages.push_back({{"line " + std::to_string(i)}});
    open(test::wordsPdf(pages));
    DisplayModelSplash* v = view(400, 500, 100, 0, DisplayModel::kContinuous);
    PictureContext picture(400, 500);
    for (int k = 0; k < 40; ++k) {
        v->scrollYBy(97, false);
        win_.paintView(v, &picture, 400, 500);
        v->areVisiblePagesCached();
    }
    ASSERT_TRUE(waitForVisible(v));
    win_.paintView(v, &picture, 400, 500);
    EXPECT_TRUE(win_.closeDocument());
}

}  // namespace
}  // namespace quillon
