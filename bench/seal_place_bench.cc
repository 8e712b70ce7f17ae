// Placing one seal and saving the document incrementally, on documents of
// 100 and 1,000 pages: the time of preparing the seal (its PIN check, key
// and fingerprints), placing it and writing the update, and the bytes the
// update appends, which depend on the seal and not on the document.
//
// The documents are generated (one note a page), and, when the real-world
// files were fetched (tests/realworld/fetch.sh), the first pages of the
// largest manual. Each is saved once after its pages got their IDs, as a
// document is after its first seal; "first seal" runs on the document as it
// came, where the first seal also writes every page's new ID.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/SealBenchKey.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "support/ManyPages.h"
#include "support/PdfDocFile.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPin = "246810";

struct Environment : bench::SealBenchSetup {
    bool real = false;

    Environment() : SealBenchSetup(kPin) {}

    // The document of `pages` pages as it came (withIds false) or saved
    // once with its page IDs; made on first use.
    fs::path document(bool realWorld, int pages, bool withIds) {
        const std::string name = std::string(realWorld ? "real-" : "generated-") +
                                 std::to_string(pages) + (withIds ? "-ids.pdf" : ".pdf");
        const fs::path file = dir / name;
        if (fs::exists(file)) return file;
        const fs::path plain = dir / (std::string(realWorld ? "real-" : "generated-") +
                                      std::to_string(pages) + ".pdf");
        if (!fs::exists(plain)) {
            if (realWorld) {
                if (!test::largestManualPages(plain, pages)) return {};
            } else {
                test::writeFile(plain, test::notesDocument(pages));
            }
        }
        if (!withIds) return plain;
        std::unique_ptr<PDFDoc> doc = test::openPdfDoc(plain);
        TSignature seals(nullptr, nullptr, nullptr);
        seals.Fingerprint(doc.get(), 10, "", nullptr);
        if (doc->saveAs(file.string()) <= 0) return {};
        return file;
    }
};

Environment& environment() {
    static Environment e;
    return e;
}

// Arguments: page count, 1 for the fetched manual, 1 for a document whose
// pages have their IDs.
void BM_PlaceSealAndSaveIncrementally(benchmark::State& state) {
    Environment& env = environment();
    const int pages = static_cast<int>(state.range(0));
    const bool realWorld = state.range(1) != 0, withIds = state.range(2) != 0;
    const fs::path in = env.document(realWorld, pages, withIds);
    if (in.empty()) {
        state.SkipWithError("no fetched real-world document");
        return;
    }
    const fs::path out = env.dir / "sealed.pdf";
    int64_t appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PDFDoc> doc = test::openPdfDoc(in);
        auto seals = std::make_unique<TSignature>(nullptr, nullptr);
        seals->SetSignatureFileName(Utf8ToWide((env.dir / "key").string()));
        std::vector<KeySealEntry> list;
        seals->ListKeySeals(list, 0);
        state.ResumeTiming();
        if (seals->PrepareSeal(doc.get(), 0, 0, "", 0, Utf8ToWide(kPin)) != 0 ||
            seals->PlaceSeal(doc.get(), 1, 0, 1, 300, 400) != 0 || doc->saveAs(out.string()) <= 0) {
            state.SkipWithError("the seal was not placed and saved");
            break;
        }
        state.PauseTiming();
        appended = static_cast<int64_t>(fs::file_size(out) - fs::file_size(in));
        seals.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(realWorld ? "fetched manual" : "generated") + ", " +
                   std::to_string(pages) + " pages" + (withIds ? "" : ", first seal"));
    state.counters["appended_kB"] = static_cast<double>(appended) / 1e3;
}
BENCHMARK(BM_PlaceSealAndSaveIncrementally)
    ->Args({100, 0, 1})
    ->Args({1000, 0, 1})
    ->Args({100, 1, 1})
    ->Args({1000, 1, 1})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
