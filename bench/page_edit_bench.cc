// Page editing on a 1,000-page document, saved as an incremental update,
// next to qpdf doing the same jobs by rewriting the whole file: deleting one
// page (qpdf --pages) and a text watermark on every page (qpdf --overlay of a
// one-page watermark). Turning every page gray has no qpdf counterpart; it is
// set against qpdf rewriting the file unchanged, the least a tool that
// rewrites must do. Each iteration opens the document, edits and saves.
// "written_kB" is what our save appended: it follows what changed, not the
// document's size. Divide qpdf's time by ours for the ratio.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/poppler/EngineStartup.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;

// 20 Pages nodes of 50 pages, each page with a content stream of its own.
std::string makeDocument() {
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string rootKids;
    for (int node = 0; node < kPages / 50; ++node) {
        objs.emplace_back();
        const int nodeNum = static_cast<int>(objs.size());
        rootKids += std::to_string(nodeNum) + " 0 R ";
        std::string kids;
        for (int i = 0; i < 50; ++i) {
            const std::string text = "0 0 1 rg BT /F1 12 Tf 72 720 Td (Page " +
                                     std::to_string(node * 50 + i + 1) + ") Tj ET";
            objs.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
                           "\nendstream");
            const int contents = static_cast<int>(objs.size());
            objs.push_back("<< /Type /Page /Parent " + std::to_string(nodeNum) + " 0 R /Contents " +
                           std::to_string(contents) + " 0 R >>");
            kids += std::to_string(objs.size()) + " 0 R ";
        }
        objs[static_cast<size_t>(nodeNum - 1)] =
            "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count 50 >>";
    }
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objs[1] = "<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(kPages) +
              " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(objs.size()) +
              " 0 R >> >> >>";
    return test::makePdf(objs);
}

struct Files {
    test::TempDir dir;
    fs::path doc = dir / "doc.pdf";
    fs::path mark = dir / "mark.pdf";
    fs::path out = dir / "out.pdf";
    Files() {
        startEngine();
        test::writeFile(doc, makeDocument());
        // qpdf's overlay: a one-page document holding the same watermark.
        test::writeFile(mark, test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 "
                                             "792] >>"}));
        auto m = test::openPdfDoc(mark);
        const GString text("QUILLON");
        m->addTextWatermark(1, 1, &text, 30, 0, 45, false, -1, -1);
        m->saveAs((dir / "mark-made.pdf").string());
        mark = dir / "mark-made.pdf";
    }
};

Files& files() {
    static Files f;
    return f;
}

template <class Edit>
void editAndSave(benchmark::State& state, Edit edit) {
    Files& f = files();
    const auto before = fs::file_size(f.doc);
    for (auto _ : state) {
        auto doc = test::openPdfDoc(f.doc);
        edit(doc.get());
        if (doc->saveAs(f.out.string()) <= 0) state.SkipWithError("save failed");
    }
    state.counters["written_kB"] = static_cast<double>(fs::file_size(f.out) - before) / 1024;
}

void BM_DeleteOnePage(benchmark::State& state) {
    editAndSave(state, [](PDFDoc* doc) { doc->getCatalog()->deletePages(500, 500); });
}
BENCHMARK(BM_DeleteOnePage)->Unit(benchmark::kMillisecond);

void BM_WatermarkEveryPage(benchmark::State& state) {
    const GString text("QUILLON");
    editAndSave(state, [&](PDFDoc* doc) {
        doc->addTextWatermark(1, doc->getNumPages(), &text, 30, 0, 45, false, -1, -1);
    });
}
BENCHMARK(BM_WatermarkEveryPage)->Unit(benchmark::kMillisecond);

void BM_GrayEveryPage(benchmark::State& state) {
    editAndSave(state, [](PDFDoc* doc) { doc->convertToGray(1, doc->getNumPages()); });
}
BENCHMARK(BM_GrayEveryPage)->Unit(benchmark::kMillisecond);

void runQpdf(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        const test::CommandResult r = test::runCommand(argv);
        if (r.exitCode != 0 && r.exitCode != 3) state.SkipWithError(r.err.c_str());
    }
}

void BM_QpdfPagesDeleteOnePage(benchmark::State& state) {
    Files& f = files();
    runQpdf(state, {"qpdf", f.doc.string(), "--pages", f.doc.string(), "1-499,501-1000", "--",
                    f.out.string()});
}
BENCHMARK(BM_QpdfPagesDeleteOnePage)->Unit(benchmark::kMillisecond);

void BM_QpdfOverlayEveryPage(benchmark::State& state) {
    Files& f = files();
    runQpdf(state, {"qpdf", f.doc.string(), "--overlay", f.mark.string(), "--repeat=1", "--",
                    f.out.string()});
}
BENCHMARK(BM_QpdfOverlayEveryPage)->Unit(benchmark::kMillisecond);

void BM_QpdfRewrite(benchmark::State& state) {
    Files& f = files();
    runQpdf(state, {"qpdf", f.doc.string(), f.out.string()});
}
BENCHMARK(BM_QpdfRewrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
