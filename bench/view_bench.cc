// The display pipeline on the first 300 pages of a real manual (the first
// fetched real-world document that has as many, tests/realworld/fetch.sh) at
// zoom 130, in a 1000 x 900 window:
//   FirstVisiblePage  from creating a view to page 1's bitmap in its cache;
//   CachedPageTurn    a page turn between two cached pages, the bitmap
//                     looked up as painting would (painting excluded);
//   ContinuousScroll  going through those pages one by one in a
//                     continuous view, each page rendered by the worker,
//                     against pdftoppm rendering the same pages at the same
//                     resolution; the counters give both rates and their ratio.
// Goals: a cached page turn under 5 ms; the worker within 10 % of pdftoppm.
// Build in Release for meaningful numbers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/Mutex.h"
#include "document/DisplayModel.h"
#include "document/LayoutOnlyView.h"
#include "document/PdfDocEngine.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr double kZoom = 130;
constexpr int kMinPages = 300;
constexpr int kWaitMs = 120000;

// The first fetched document of at least 300 pages; empty when none.
const fs::path& manual(int* pageCount) {
    static int pages = 0;
    static const fs::path found = [] {
        for (const fs::path& p : quillon::test::realWorldFiles("")) {
            auto engine = quillon::test::loadEngine(p);
            if (engine && engine->getPageCount() >= kMinPages) {
                pages = kMinPages;
                return p;
            }
        }
        return fs::path();
    }();
    *pageCount = pages;
    return found;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A window on the manual: its WindowInfo with a layout-only view factory.
struct Window {
    quillon::ViewerLog log;
    quillon::WindowInfo win{&log};
    bool open(const fs::path& pdf) {
        win.setViewFactory(quillon::LayoutOnlyView::factory());
        win.setRenderingEngine(quillon::startEngine());
        return win.openFile(quillon::Utf8ToWide(pdf.string()).c_str(), nullptr);
    }
    bool waitCached(quillon::DisplayModel* v, int page) {
        return log.waitFor([&] { return v->isBitmapCached(page, v->getZoomReal(), 0); }, kWaitMs);
    }
};

bool setUp(benchmark::State& state, fs::path* pdf, int* pages) {
    quillon::startEngine();
    *pdf = manual(pages);
    if (pdf->empty()) {
        state.SkipWithError("no real-world document of 300 pages (run tests/realworld/fetch.sh)");
        return false;
    }
    return true;
}

void BM_FirstVisiblePage(benchmark::State& state) {
    fs::path pdf;
    int pages = 0;
    if (!setUp(state, &pdf, &pages)) return;
    for (auto _ : state) {
        Window w;
        if (!w.open(pdf)) {
            state.SkipWithError("cannot open");
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        quillon::DisplayModel* v =
            w.win.createView(1000, 900, kZoom, 0, quillon::DisplayModel::kSinglePage);
        if (!v || !w.waitCached(v, 1)) {
            state.SkipWithError("page 1 was not rendered");
            return;
        }
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - t0));
    }
}
BENCHMARK(BM_FirstVisiblePage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CachedPageTurn(benchmark::State& state) {
    fs::path pdf;
    int pages = 0;
    if (!setUp(state, &pdf, &pages)) return;
    Window w;
    quillon::DisplayModel* v = nullptr;
    if (!w.open(pdf) ||
        !(v = w.win.createView(1000, 900, kZoom, 0, quillon::DisplayModel::kSinglePage)) ||
        !w.waitCached(v, 1)) {
        state.SkipWithError("cannot open or render");
        return;
    }
    v->goToPage(2, 0, -1);
    if (!w.waitCached(v, 2)) {
        state.SkipWithError("page 2 was not rendered");
        return;
    }
    int page = 1;
    for (auto _ : state) {
        v->goToPage(page, 0, -1);
        quillon::LockIfAny<quillon::TRenderThread> hold(w.win.getRenderThread());
        const quillon::BitmapCacheEntry* e = w.win.findCachedBitmap(page, v->getZoomReal(), 0);
        if (!e) {
            state.SkipWithError("a turned-to page was not in the cache");
            return;
        }
        benchmark::DoNotOptimize(e->bitmap.get());
        page = 3 - page;
    }
}
BENCHMARK(BM_CachedPageTurn)->Unit(benchmark::kMicrosecond);

void BM_ContinuousScroll(benchmark::State& state) {
    fs::path pdf;
    int pages = 0;
    if (!setUp(state, &pdf, &pages)) return;
    quillon::test::TempDir out;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        Window w;
        quillon::DisplayModel* v = nullptr;
        if (!w.open(pdf) ||
            !(v = w.win.createView(1000, 900, kZoom, 0, quillon::DisplayModel::kContinuous))) {
            state.SkipWithError("cannot open");
            return;
        }
        auto t0 = std::chrono::steady_clock::now();
        for (int p = 1; p <= pages; ++p) {
            v->goToPage(p, 0, -1);
            if (!w.waitCached(v, p)) {
                state.SkipWithError("a page was not rendered");
                return;
            }
        }
        ours = seconds(std::chrono::steady_clock::now() - t0);
        char dpi[16];
        std::snprintf(dpi, sizeof dpi, "%g", kZoom * 72 / 100);
        t0 = std::chrono::steady_clock::now();
        const int rc = quillon::test::runCommand(
                           {"pdftoppm", "-r", dpi, pdf.string(), (out.path() / "oracle").string()})
                           .exitCode;
        theirs = seconds(std::chrono::steady_clock::now() - t0);
        if (rc != 0) state.SkipWithError("pdftoppm failed");
    }
    state.counters["pages"] = pages;
    state.counters["ours_pages_per_s"] = pages / ours;
    state.counters["pdftoppm_pages_per_s"] = pages / theirs;
    state.counters["ratio"] = theirs / ours;  // above 0.9: within the goal
}
BENCHMARK(BM_ContinuousScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
