// Pages rendered by the worker for a view are the pages the engine renders
// when asked directly, at the view's zoom and rotation.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/base/Mutex.h"
#include "document/LayoutOnlyView.h"
#include "document/PdfDocEngine.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "support/RenderFixtures.h"
#include "support/RenderedPixels.h"

namespace quillon {
namespace {

TEST(WorkerRender, CachedBitmapsEqualDirectRenders) {
    const auto dir = test::renderFixtures();
    // Skipped, not failed, when the fixtures cannot be built.
    if (dir.empty()) GTEST_SKIP() << "no render fixtures (Python or fonts missing)";
    // The cases mix view modes, a fractional zoom, rotations of 90, 180 and 270 degrees, and a
    // rotated source file; mode and zoom go to createView as given.
    struct Case {
        const char* file;
        int mode;
        double zoom;
        int rotation;
    } const cases[] = {
        {"text.pdf", 3, 100, 0},
        {"text.pdf", 4, 73.5, 90},
        {"rotated.pdf", 1, 130, 270},
        {"text.pdf", 1, -2, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
        const auto path = dir / c.file;
        ViewerLog viewer;
        // A new window per case, so each case starts with its own empty bitmap cache.
        WindowInfo win(&viewer);
        win.setViewFactory(LayoutOnlyView::factory());
        win.setRenderingEngine(startEngine());
        ASSERT_TRUE(win.openFile(Utf8ToWide(path.string()).c_str(), nullptr));
        DisplayModel* v = win.createView(900, 1400, c.zoom, c.rotation, c.mode);
        ASSERT_NE(v, nullptr);
        std::vector<int> visible;
        for (int p = 1; p <= v->getPageCount(); ++p)
            if (v->isPageVisible(p)) visible.push_back(p);
        ASSERT_FALSE(visible.empty());
        // Waits until every visible page has a cached bitmap at the view's resolved zoom and
        // rotation, giving up at the 60000 limit passed to waitFor.
        ASSERT_TRUE(viewer.waitFor(
            [&] {
                for (int p : visible)
                    if (!v->isBitmapCached(p, v->getZoomReal(), v->getRotation())) return false;
                return true;
            },
            60000));

        // A separate engine renders the same pages directly, with no abort callback and no print
        // options, at the zoom the view resolved rather than c.zoom.
        auto direct = test::loadEngine(path);
        ASSERT_NE(direct, nullptr);
        for (int p : visible) {
            SCOPED_TRACE(p);
            std::unique_ptr<RenderedBitmap> want(direct->renderBitmap(
                p, v->getZoomReal(), v->getRotation(), nullptr, nullptr, nullptr));
            ASSERT_NE(want, nullptr);
            // Holds the worker's lock while the cache entry is read, so the worker cannot change
            // it during the comparison.
            LockIfAny<TRenderThread> hold(win.getRenderThread());
            const BitmapCacheEntry* got =
                win.findCachedBitmap(p, v->getZoomReal(), v->getRotation());
            ASSERT_NE(got, nullptr);
            ASSERT_NE(got->bitmap, nullptr);
            const test::Rgb a = test::toRgb(*got->bitmap), b = test::toRgb(*want);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
            // Pixels must match exactly, with no tolerance.
            EXPECT_TRUE(a.pixels == b.pixels);
        }
        // Expects at least one deferred repaint per visible page.
        EXPECT_GE(viewer.deferredRepaints(), static_cast<int>(visible.size()));
        EXPECT_TRUE(win.closeDocument());
    }
}

}  // namespace
}  // namespace quillon
