// Checking every seal of a 1,000-page document against the file's history
// (SealHistory, checkSealIntegrity), the whole document protected: one seal
// placed in one update, against fifty seals placed in fifty updates, one
// after the other on pages 1 to 50. What one revision's data and digests
// cost is shared by every seal checked against it, so fifty seals are meant
// to cost at most twice what one does.
//
// A seal in the newest revision has nothing after it to compare, and costs
// next to nothing; so one seal is also measured with 49 updates after it
// (a new title each), as deep a history as the fifty seals have, and the
// oldest of the fifty alone, which is checked against all that follows it.
//
// Each run opens the document afresh (not timed) and times making the
// history and checking every seal; "with fingerprints" also compares each
// seal's stored fingerprint with the document's, as a whole verification
// does (the version 10 digest list is taken once per document and shared).
// The label gives the milliseconds of the integrity check alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/SealBenchKey.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/verify/SealHistory.h"
#include "seals/verify/SealIntegrityCheck.h"
#include "support/ManyPages.h"
#include "support/PdfDocFile.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPin = "246813";
constexpr int kPages = 1000;

struct Environment : bench::SealBenchSetup {
    Environment() : SealBenchSetup(kPin) {}

    std::unique_ptr<TSignature> sealObject() {
        auto seals = std::make_unique<TSignature>(nullptr, nullptr);
        seals->SetSignatureFileName(Utf8ToWide((dir / "key").string()));
        std::vector<KeySealEntry> list;
        seals->ListKeySeals(list, 0);
        return seals;
    }

    // The document with `count` seals, each placed on its own page and
    // saved as an update of its own, then `updates` more updates that each
    // give it a new title; made on first use.
    fs::path sealed(int count, int updates) {
        const fs::path file =
            dir / ("sealed-" + std::to_string(count) + "-" + std::to_string(updates) + ".pdf");
        if (fs::exists(file)) return file;
        const fs::path next = dir / "next.pdf";
        test::writeFile(file, test::notesDocument(kPages));
        for (int i = 0; i < count; ++i) {
            {
                std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
                auto seals = sealObject();
                if (seals->PrepareSeal(doc.get(), 0, 0, "", 0, Utf8ToWide(kPin)) != 0 ||
                    seals->PlaceSeal(doc.get(), i + 1, 0, 1, 300, 400) != 0 ||
                    doc->saveAs(next.string()) <= 0)
                    return {};
            }
            fs::rename(next, file);
        }
        for (int i = 0; i < updates; ++i) {
            {
                std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
                const std::u16string title = u"Revision " + Utf8ToWide(std::to_string(i));
                if (!doc->getDocInfo()->setString("Title", title.c_str()) ||
                    doc->saveAs(next.string()) <= 0)
                    return {};
            }
            fs::rename(next, file);
        }
        return file;
    }
};

Environment& environment() {
    static Environment e;
    return e;
}

// Arguments: the number of seals, 1 to compare stored fingerprints too, 1 to
// check the oldest seal alone (the one with the most history after it), the
// number of updates after the seals (a new title each).
void BM_VerifySealsOverHistory(benchmark::State& state) {
    Environment& env = environment();
    const int count = static_cast<int>(state.range(0));
    const bool fingerprints = state.range(1) != 0;
    const bool oldestOnly = state.range(2) != 0;
    const int updates = static_cast<int>(state.range(3));
    const fs::path file = env.sealed(count, updates);
    if (file.empty()) {
        state.SkipWithError("the seals were not placed");
        return;
    }
    double integrityMs = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
        auto seals = env.sealObject();
        std::vector<Annot*> found;
        for (int p = 1; p <= doc->getNumPages(); ++p) {
            Annots* annots = doc->getPage(p)->getAnnots();
            for (int i = 0; annots && i < annots->getNumAnnots(); ++i)
                if (TSignature::IsSealAnnot(annots->getAnnot(i)))
                    found.push_back(annots->getAnnot(i));
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        SealHistory history(doc.get());
        int intact = 0;
        double fingerprintSeconds = 0;
        for (Annot* seal : found) {
            if (!seals->ReadSealInfo(doc.get(), seal, false)) continue;
            const SealInfo record = seals->record();
            intact += checkSealIntegrity(history, doc.get(), seal, record).state ==
                      SealIntegrity::kIntact;
            if (fingerprints) {
                const auto before = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(seals->Fingerprint(doc.get(), record.proVersion,
                                                            record.IDS, seal) == record.strMd5);
                fingerprintSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - before)
                        .count();
            }
        }
        integrityMs +=
            (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
             fingerprintSeconds) *
            1e3;
        ++runs;
        if (intact != static_cast<int>(found.size()) || found.empty()) {
            state.SkipWithError("a seal was not found intact");
            break;
        }
        state.PauseTiming();
        seals.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(count) + (count == 1 ? " seal" : " seals") +
                   (oldestOnly ? ", the oldest checked" : "") +
                   (updates ? ", " + std::to_string(updates) + " updates after" : "") +
                   (fingerprints ? ", with fingerprints" : ", integrity only") + "; integrity " +
                   std::to_string(runs ? integrityMs / runs : 0.0) + " ms");
}
BENCHMARK(BM_VerifySealsOverHistory)
    ->Args({1, 0, 0, 0})
    ->Args({1, 0, 0, 49})
    ->Args({50, 0, 1, 0})
    ->Args({50, 0, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 1, 0, 49})
    ->Args({50, 1, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
