// Pages per second rendering a 50-page text document at zoom 100 and 200,
// ours (opened and rendered through the engine the viewer uses) against
// pdftoppm at the same dpi, in one run each; the counters give both rates and
// their ratio (ours / theirs). Build in Release for meaningful numbers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "support/RenderFixtures.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 50;

// The 50-page text document of the rendering tests (48 lines a page in
// embedded fonts), made once into a temporary folder.
fs::path document() {
    const fs::path& dir = quillon::test::renderFixtures();
    return dir.empty() ? fs::path() : dir / "pages50.pdf";
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_RenderAgainstPdftoppm(benchmark::State& state) {
    quillon::startEngine();
    const double zoom = static_cast<double>(state.range(0));
    const fs::path pdf = document();
    if (pdf.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    const int dpi = static_cast<int>(zoom * 72 / 100);
    quillon::test::TempDir out;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Ours: open, then every page, as the viewer would.
        auto t0 = std::chrono::steady_clock::now();
        {
            std::unique_ptr<quillon::PdfDocEngine> engine = quillon::test::loadEngine(pdf);
            if (!engine) {
                state.SkipWithError("cannot open");
                return;
            }
            for (int p = 1; p <= kPages; ++p) {
                std::unique_ptr<quillon::RenderedBitmap> bmp(
                    engine->renderBitmap(p, zoom, 0, nullptr, nullptr, nullptr));
                benchmark::DoNotOptimize(bmp.get());
            }
        }
        ours = seconds(std::chrono::steady_clock::now() - t0);
        // Theirs: one process for all pages, written to the temporary folder.
        t0 = std::chrono::steady_clock::now();
        const int rc = quillon::test::runCommand({"pdftoppm", "-r", std::to_string(dpi),
                                                  pdf.string(), (out.path() / "oracle").string()})
                           .exitCode;
        theirs = seconds(std::chrono::steady_clock::now() - t0);
        if (rc != 0) state.SkipWithError("pdftoppm failed");
    }
    state.counters["ours_pages_per_s"] = kPages / ours;
    state.counters["pdftoppm_pages_per_s"] = kPages / theirs;
    state.counters["ratio"] = theirs / ours;  // above 1: we are faster
}

BENCHMARK(BM_RenderAgainstPdftoppm)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
