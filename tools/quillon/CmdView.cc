// quillon view FILE --size WxH [--mode 1|2|3|4] [--zoom Z|-1|-2] [--rotate R]
// [--page N | --scroll X Y] [--png OUT.png]: opens the document as the
// viewer does, lays out one view of that window size, lets the render thread
// render the visible pages and prints the layout: the real zoom, the canvas,
// the scroll position and ranges, the visible pages with their places, and
// what the worker rendered for them. With --png the view is painted as the
// window shows it and written as a PNG file.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "core/base/Mutex.h"
#include "core/pdf/SecurityHandler.h"
#include "document/DisplayModel.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/PictureContext.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/ViewSupport.h"

namespace quillon::tool {
namespace {

// Splits at the first 'x', and each side must be between 1 and 100000. For example, "800x600"
// gives 800 and 600. "800" has no 'x' and "0x600" is below 1, so both are refused.
bool parseSize(const std::string& s, double* w, double* h) {
    const size_t x = s.find('x');
    return x != std::string::npos && parseDouble(s.substr(0, x), 1, 100000, w) &&
           parseDouble(s.substr(x + 1), 1, 100000, h);
}

// Bar 0 is horizontal and bar 1 is vertical. Only the last logged SetScrollRange line for that bar
// is printed. The offset 17 is the length of "SetScrollRange N ", so only the numbers after it are
// shown.
void printBar(const ViewerLog& log, int bar, const char* name) {
    const auto lines = log.linesOf("SetScrollRange " + std::to_string(bar) + " ");
    if (!lines.empty())
        std::printf("%s scroll range: %s (min max page pos)\n", name, lines.back().c_str() + 17);
}

// Every visible page rendered once (more than six cannot all stay in the
// cache together); false after a minute.
bool waitForVisiblePages(WindowInfo& win, DisplayModel* view, ViewerLog& log) {
    // The set starts with every page that the current layout shows. Pages count from 1.
    std::set<int> pending;
    for (int p = 1; p <= view->getPageCount(); ++p)
        if (view->isPageVisible(p)) pending.insert(p);
    // The one-minute deadline is checked only after a full pass over the pending pages, so a pass
    // that finishes the last pages still succeeds after the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pending.empty()) {
        for (auto it = pending.begin(); it != pending.end();) {
            // The render thread's lock, if there is a render thread, is held for each cache
            // lookup. The key includes the real zoom and rotation, so a bitmap cached at another
            // zoom does not count.
            LockIfAny<TRenderThread> hold(win.getRenderThread());
            const BitmapCacheEntry* e =
                view->lookupCachedBitmap(*it, view->getZoomReal(), view->getRotation());
            if (e) {
                // A cache entry without a bitmap is still counted as rendered and printed as 0 x
                // 0.
                std::printf("rendered page %d: %d x %d in %.1f ms\n", *it,
                            e->bitmap ? e->bitmap->getWidth() : 0,
                            e->bitmap ? e->bitmap->getHeight() : 0, e->renderMs);
                // erase returns the next element, so the iterator only advances in the else
                // branch.
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (pending.empty()) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Requests beyond the queue's eight fall out: ask again.
        for (int p : pending) view->requestPageRender(p);
        // Waits, with a bound of 200, for the log's count of deferred repaints to change, then
        // scans the cache again.
        const int seen = log.deferredRepaints();
        log.waitFor([&] { return log.deferredRepaints() != seen; }, 200);
    }
    return true;
}

// --scroll carries kOr, so it is an alternative to --page in the same group. Without kLastWins,
// parse refuses both together. --size is the only required option.
constexpr Option kOptions[] = {
    {"--size", "WxH", "the window's size in pixels", Option::kRequired},
    {"--mode", "1|2|3|4", "single page (the default), facing, continuous, continuous facing"},
    {"--zoom", "Z|-1|-2", "30 to 1600 (100 by default), -1 fit page, -2 fit width"},
    {"--rotate", "R", "turns the pages by R degrees"},
    {"--page", "N", "goes to page N"},
    {"--scroll", "X Y", "scrolls to that point of the canvas", Option::kOr},
    {"--png", "OUT.png", "paints the view as the window shows it into a PNG file"},
};
constexpr CommandSyntax kSyntax{"view", "FILE", kOptions,
                                "lays out one view, renders its visible pages on the render "
                                "thread, prints zoom, scroll ranges and pages; --png paints the "
                                "view into a PNG file"};

int runView(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::string& file = line.words()[0];
    // Mode, rotation and page are held as doubles so they can share parseDouble. A scroll position
    // of -1 means --scroll was not given, since parsing only accepts values from 0.
    double width = 0, height = 0, zoom = 100, mode = 1, rotate = 0, page = 0;
    double scrollX = -1, scrollY = -1;
    if (!parseSize(line.value("--size"), &width, &height)) return usageError(kSyntax);
    // The mode must be a whole number from 1 to 4. For example, 2.5 passes the range but fails the
    // integer test.
    if (line.has("--mode") &&
        (!parseDouble(line.value("--mode"), 1, 4, &mode) || mode != static_cast<int>(mode)))
        return usageError(kSyntax);
    // The zoom is first bounded to -2 to kMaxZoom, then only -1, -2 or at least kMinZoom is kept.
    // For example, 0, 10 and -1.5 are refused. This gives exit code 2 with its own message instead
    // of the usage text.
    if (line.has("--zoom") &&
        (!parseDouble(line.value("--zoom"), -2, DisplayModel::kMaxZoom, &zoom) ||
         !(zoom == -1 || zoom == -2 || zoom >= DisplayModel::kMinZoom))) {
        std::fprintf(stderr, "quillon view: zoom is -1 (fit page), -2 (fit width) or 30 to 1600\n");
        return 2;
    }
    // The rotation is truncated to an integer before isValidRotation judges it.
    if (line.has("--rotate") && (!parseDouble(line.value("--rotate"), -3600, 3600, &rotate) ||
                                 !isValidRotation(int(rotate))))
        return usageError(kSyntax);
    // A fractional page is accepted here and truncated when used below, so 2.7 goes to page 2.
    if (line.has("--page") && !parseDouble(line.value("--page"), 1, 1e9, &page))
        return usageError(kSyntax);
    if (line.has("--scroll") && (!parseDouble(line.args("--scroll")[0], 0, 1e9, &scrollX) ||
                                 !parseDouble(line.args("--scroll")[1], 0, 1e9, &scrollY)))
        return usageError(kSyntax);
    const std::string png = line.value("--png");
    if (line.has("--png") && png.empty()) return usageError(kSyntax);
    if (file.empty()) return usageError(kSyntax);
    // The PNG target is checked and must not be the input file before the document is opened. A
    // refusal gives exit code 1.
    if (!png.empty() && (!checkOutputTarget("view", png) || outputIsAnInput("view", png, {file})))
        return 1;
    // The painted view's texts need fonts.
    if (!png.empty()) ensureToolGuiApplication();

    ViewerLog log;
    WindowInfo win(&log);
    if (!openInWindow("view", file, nullptr, win, log)) return 1;
    // Window size, zoom, rotation and mode all go into createView. A null result is reported as a
    // document without pages.
    DisplayModel* view =
        win.createView(width, height, zoom, static_cast<int>(rotate), static_cast<int>(mode));
    if (!view) {
        std::fprintf(stderr, "quillon view: %s has no pages to lay out\n", file.c_str());
        return 1;
    }
    // --page and --scroll cannot both reach here, because parse refuses them together. A page past
    // the end is refused only now, once the page count is known.
    if (page > 0) {
        if (page > view->getPageCount()) {
            std::fprintf(stderr, "quillon view: %s has no page %.0f\n", file.c_str(), page);
            return 1;
        }
        view->goToPage(static_cast<int>(page), 0, -1);
    } else if (scrollX >= 0) {
        // The view only offers relative scrolling, so the difference to the current position moves
        // it to the absolute point X Y. updateScrollBars follows both moves, before the scroll
        // ranges are read from the log below.
        view->scrollXBy(scrollX - view->getScrollX());
        view->scrollYBy(scrollY - view->getScrollY(), false);
        view->updateScrollBars();
    }

    std::printf("pages: %d, display mode %d, rotation %d\n", view->getPageCount(),
                view->getDisplayMode(), view->getRotation());
    std::printf("zoom: %g (asked %g)\n", view->getZoomReal(), view->getZoomVirtual());
    std::printf("canvas: %g x %g\n", view->getCanvasSize().width, view->getCanvasSize().height);
    std::printf("scroll: %g %g\n", view->getScrollX(), view->getScrollY());
    printBar(log, 0, "horizontal");
    printBar(log, 1, "vertical");
    std::printf("current page: %d\n", view->getCurrentPageNo());
    std::printf("visible:");
    for (int p = 1; p <= view->getPageCount(); ++p)
        if (view->isPageVisible(p)) std::printf(" %d", p);
    std::printf("\n");
    // Pages without layout info, or not visible, are skipped. Each printed line gives the page's
    // place on the canvas and which part of its bitmap lands where in the window.
    for (int p = 1; p <= view->getPageCount(); ++p) {
        const PdfPageInfo* r = view->getPageInfo(p);
        if (!r || !r->visible) continue;
        std::printf("page %d: at %g %g, %g x %g; shows %d x %d from %d %d at window %d %d\n", p,
                    r->currentX, r->currentY, r->currentWidth, r->currentHeight, r->bitmapDx,
                    r->bitmapDy, r->bitmapX, r->bitmapY, r->screenX, r->screenY);
    }
    // The layout is printed before waiting, so it appears even when rendering then times out and
    // the exit code is 1.
    if (!waitForVisiblePages(win, view, log)) {
        std::fprintf(stderr, "quillon view: the visible pages were not rendered in time\n");
        return 1;
    }
    if (!png.empty()) {
        // The picture has the window's size in pixels, truncated to whole pixels. It is painted
        // only after every visible page has rendered, then encoded and written atomically.
        PictureContext picture(static_cast<int>(width), static_cast<int>(height));
        win.paintView(view, &picture, static_cast<int>(width), static_cast<int>(height));
        std::string bytes;
        if (!picture.encodePng(&bytes) || !writeFileAtomically(png, bytes)) {
            std::fprintf(stderr, "quillon view: cannot write %s\n", png.c_str());
            return 1;
        }
    }
    return 0;
}

const QuillonCommand kView(kSyntax, runView);

}  // namespace
}  // namespace quillon::tool
