// What printing and search cost through the display pipeline:
//   PrintManual        the first 50 pages of a real manual (the first fetched
//                      real-world document with as many, tests/realworld/
//                      fetch.sh) printed by WindowInfo::print into a PDF file
//                      at 300 dpi, against pdftoppm -r 300 of the same pages;
//   FindThousandPages  a word found on every tenth page of a 1,000-page
//                      document, hit after hit through the view's search,
//                      against pdftotext of the whole document plus grep.
// The counters give both rates and their ratio (above 1: we are faster).
// Build in Release for meaningful numbers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "document/DisplayModelSplash.h"
#include "document/PdfDocEngine.h"
#include "document/PrintOptions.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/PdfPrinterContext.h"
#include "support/DisplayFixtures.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPrintPages = 50;
constexpr int kFindPages = 1000;

// Converts a steady_clock span to fractional seconds, so the counters below divide in floating
// point.
double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

const fs::path& manual() {
    // The lambda runs once per process: the fetched files are tried in the order realWorldFiles
    // gives them, each loaded and dropped, and the first with at least 50 pages is kept; with none
    // the path stays empty.
    static const fs::path found = [] {
        for (const fs::path& p : quillon::test::realWorldFiles("")) {
            auto engine = quillon::test::loadEngine(p);
            if (engine && engine->getPageCount() >= kPrintPages) return p;
        }
        return fs::path();
    }();
    return found;
}

void BM_PrintManual(benchmark::State& state) {
    const fs::path& pdf = manual();
    if (pdf.empty()) {
        state.SkipWithError("no real-world document of 50 pages (run tests/realworld/fetch.sh)");
        return;
    }
    // The GUI application is set up before any WindowInfo is made, and once for the benchmark
    // rather than per iteration.
    quillon::ensureGuiApplication();
    quillon::test::TempDir out;
    double ours = 0, theirs = 0;
    // Registered with Iterations(1), so the loop body runs once and ours and theirs hold that
    // run's times.
    for (auto _ : state) {
        quillon::ViewerLog log;
        quillon::WindowInfo win(&log);
        win.setViewFactory(quillon::DisplayModelSplash::factory());
        win.setRenderingEngine(quillon::startEngine());
        if (!win.openFile(quillon::Utf8ToWide(pdf.string()).c_str(), nullptr)) {
            state.SkipWithError("cannot open");
            return;
        }
        quillon::PDFPrintInfo info;
        for (int p = 1; p <= kPrintPages; ++p) info.pages.push_back(p);
        // The clock starts after the file is opened, so our time covers making the 300 dpi
        // printer, printing the 50 pages and finishing the output, not the open.
        auto t0 = std::chrono::steady_clock::now();
        quillon::PdfPrinterContext printer(300);
        // Both must succeed: print returning false or finish yielding nothing counts as nothing
        // printed.
        if (!win.print(&printer, &info, 1, nullptr) || printer.finish().empty()) {
            state.SkipWithError("nothing printed");
            return;
        }
        ours = seconds(std::chrono::steady_clock::now() - t0);
        t0 = std::chrono::steady_clock::now();
        // The pdftoppm pages go under out with the prefix "oracle"; its time includes starting the
        // process.
        const int rc = quillon::test::runCommand({"pdftoppm", "-r", "300", "-f", "1", "-l",
                                                  std::to_string(kPrintPages), pdf.string(),
                                                  (out.path() / "oracle").string()})
                           .exitCode;
        theirs = seconds(std::chrono::steady_clock::now() - t0);
        // A failed pdftoppm marks the run as an error but does not leave the loop, so the counters
        // below are still written.
        if (rc != 0) state.SkipWithError("pdftoppm failed");
    }
    state.counters["ours_pages_per_s"] = kPrintPages / ours;
    state.counters["pdftoppm_pages_per_s"] = kPrintPages / theirs;
    // Above 1 when we are faster: ours 5 s and pdftoppm 10 s give 50 / 5 = 10 pages per second
    // against 5, and a ratio of 10 / 5 = 2.
    state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_PrintManual)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FindThousandPages(benchmark::State& state) {
    quillon::test::TempDir dir;
    const fs::path pdf = dir / "thousand.pdf";
    std::vector<quillon::test::WordsPage> pages;
    for (int i = 0; i < kFindPages; ++i)
        pages.push_back({{"page " + std::to_string(i + 1), i % 10 ? "hay" : "hay needle hay"}});
    quillon::test::writeFile(pdf, quillon::test::wordsPdf(pages));
    double ours = 0, theirs = 0;
    int hits = 0;
    for (auto _ : state) {
        quillon::ViewerLog log;
        quillon::WindowInfo win(&log);
        win.setViewFactory(quillon::DisplayModelSplash::factory());
        win.setRenderingEngine(quillon::startEngine());
        // Unlike printing, this time includes opening the file and making the view.
        auto t0 = std::chrono::steady_clock::now();
        if (!win.openFile(quillon::Utf8ToWide(pdf.string()).c_str(), nullptr)) {
            state.SkipWithError("cannot open");
            return;
        }
        auto* view = static_cast<quillon::DisplayModelSplash*>(
            win.createView(1000, 900, 100, 0, quillon::DisplayModel::kContinuous));
        hits = 0;
        // The first call passes first = 1 and later calls 0; each call starts from the page the
        // last hit returned, and a return of 0 ends the loop, so hits counts every hit found.
        for (int page = 1, first = 1;
             (page = view->findText(u"needle", first, page, false, true)) != 0; first = 0)
            ++hits;
        ours = seconds(std::chrono::steady_clock::now() - t0);
        t0 = std::chrono::steady_clock::now();
        const fs::path text = dir / "thousand.txt";
        const int rc =
            quillon::test::runCommand({"pdftotext", pdf.string(), text.string()}).exitCode;
        // grep -c counts matching lines and exits 0 only when at least one line matches, so a text
        // with no needle fails the run.
        const auto grep = quillon::test::runCommand({"grep", "-c", "needle", text.string()});
        theirs = seconds(std::chrono::steady_clock::now() - t0);
        if (rc != 0 || grep.exitCode != 0) state.SkipWithError("pdftotext or grep failed");
    }
    state.counters["hits"] = hits;
    state.counters["ours_s"] = ours;
    state.counters["pdftotext_grep_s"] = theirs;
    state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_FindThousandPages)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
