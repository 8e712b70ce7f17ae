// What an edit costs before the next render shows it, on a 100-page text
// document opened through the engine. The library's view is kept across
// edits: only the objects changed since the last render are handed over.
//
// BM_HandOverAfterEdit: the bridge work after one edit (argument 1: a new
//   page ID, 2: new contents for a page), timed alone; the edit itself is
//   not timed.
// BM_RenderAfterEdit: a whole render of one page at zoom 100 after no edit, a
//   new page ID or new contents; the difference to no edit is the bridge
//   work a render pays for the edit.
// BM_OpenLibraryDocument: the library opening the document's bytes afresh;
//   showing edits by re-opening cost this plus writing the update image and
//   the library reading it back, on every edit.
// Build in Release for meaningful numbers.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/PopplerDocument.h"
#include "support/RenderFixtures.h"
#include "support/RenderedPixels.h"

namespace {

namespace fs = std::filesystem;
using quillon::Object;
using quillon::Page;
using quillon::PdfDocEngine;
using quillon::RenderedBitmap;

constexpr int kPages = 100;

enum EditKind { kNoEdit = 0, kPageId = 1, kContents = 2 };

// The engine over the 100-page document, its first page rendered once (the
// library's view opened, the fonts loaded); null when it cannot be made.
std::unique_ptr<PdfDocEngine> openDocument(benchmark::State& state) {
    quillon::startEngine();
    const fs::path& dir = quillon::test::renderFixtures();
    std::unique_ptr<PdfDocEngine> engine =
        dir.empty() ? nullptr : quillon::test::loadEngine(dir / "pages100.pdf");
    if (!engine || engine->getPageCount() != kPages) {
        state.SkipWithError("the document could not be opened");
        return nullptr;
    }
    std::unique_ptr<RenderedBitmap> warm(
        engine->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
    return engine;
}

// One edit of page n (from 1) of the given kind.
void edit(PdfDocEngine& engine, int n, int kind, int round) {
    if (kind == kNoEdit) return;
    Page* page = engine.getDoc()->getPage(n);
    quillon::XRef* xref = engine.getDoc()->getXRef();
    if (kind == kPageId) {
        const std::string id = "id " + std::to_string(round);
        const quillon::GString text(id.c_str());
        page->setPageID(&text);
        return;
    }
    const std::string content = "0 0 1 rg 100 100 " + std::to_string(round % 300) + " 50 re f";
    quillon::Stream* s =
        xref->makeStream(content.data(), static_cast<int>(content.size()), nullptr, 0);
    Object* stm = Object::makeStream(nullptr, s, true, xref);
    std::lock_guard<Page> hold(*page);
    page->getDict()->dictSet("Contents", Object::makeRef(nullptr, stm->getObjNum(), 0, xref));
}

void BM_HandOverAfterEdit(benchmark::State& state) {
    std::unique_ptr<PdfDocEngine> engine = openDocument(state);
    if (!engine) return;
    quillon::PopplerDocument* bridge =
        quillon::bridgeForCatalog(engine->getDoc()->getCatalog()).get();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit(*engine, round % kPages + 1, static_cast<int>(state.range(0)), round);
        ++round;
        state.ResumeTiming();
        std::lock_guard<quillon::PopplerDocument> g(*bridge);
        benchmark::DoNotOptimize(bridge->refresh());
    }
    state.counters["opens"] = bridge->openCount();
}

void BM_RenderAfterEdit(benchmark::State& state) {
    std::unique_ptr<PdfDocEngine> engine = openDocument(state);
    if (!engine) return;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit(*engine, 1, static_cast<int>(state.range(0)), round++);
        state.ResumeTiming();
        std::unique_ptr<RenderedBitmap> bmp(
            engine->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
        benchmark::DoNotOptimize(bmp.get());
    }
}

void BM_OpenLibraryDocument(benchmark::State& state) {
    std::unique_ptr<PdfDocEngine> engine = openDocument(state);
    if (!engine) return;
    for (auto _ : state) {
        quillon::PopplerDocument fresh(engine->getDoc()->getXRef());
        std::lock_guard<quillon::PopplerDocument> g(fresh);
        benchmark::DoNotOptimize(fresh.refresh());
    }
}

BENCHMARK(BM_HandOverAfterEdit)->Arg(kPageId)->Arg(kContents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderAfterEdit)
    ->Arg(kNoEdit)
    ->Arg(kPageId)
    ->Arg(kContents)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibraryDocument)->Unit(benchmark::kMillisecond);

}  // namespace
