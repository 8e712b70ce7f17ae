// The version-10 fingerprint of a 1,000-page document (every page's
// content, annotations and resources digested, and the whole page list)
// next to OpenSSL's SHA-1 over as many bytes as the pages' contents hold:
// what gathering the bytes through the object model costs above the
// digest itself. The document is the first 1,000 pages of the largest
// fetched manual (tests/realworld/fetch.sh; repeated when it is shorter),
// or without one a generated document of 1,000 pages. The page list is
// built afresh each iteration (in an empty cache), on a document opened
// once. Divide the fingerprint's time by OpenSSL's for the ratio.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/EngineStartup.h"
#include "seals/fingerprint/FingerprintCache.h"
#include "support/ManyPages.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 1000;

struct Fixture {
    test::TempDir dir;
    fs::path file = dir / "doc.pdf";
    std::unique_ptr<PDFDoc> doc;
    std::string source = "generated";
    int64_t contentBytes = 0;

    Fixture() {
        startEngine();
        if (test::largestManualPages(file, kPages))
            source = "real";
        else
            test::writeFile(file, test::notesDocument(kPages));
        doc = test::openPdfDoc(file);
        // Once before timing: the pages' annotation lists are read and pages
        // without an ID get one, as when the viewer first checks a seal.
        FingerprintCache().Fingerprint(doc.get(), 10, "", nullptr);
        // The bytes of every page's content streams as the fingerprint reads
        // them (stored, decrypted, not decoded).
        for (int p = 1; p <= doc->getNumPages(); ++p) {
            Object* c = doc->getPage(p)->getContents();
            std::vector<Object*> streams;
            if (c->isStream()) streams.push_back(c);
            for (int i = 0; c->isArray() && i < c->arrayLength(); ++i)
                if (c->arrayGet(i)->isStream()) streams.push_back(c->arrayGet(i));
            for (Object* s : streams)
                contentBytes += static_cast<int64_t>(test::storedStreamBytes(s).size());
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Version10Fingerprint(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        FingerprintCache empty;
        const std::string all = empty.Fingerprint(f.doc.get(), 10, "", nullptr);
        benchmark::DoNotOptimize(all.data());
        if (all.size() != 28) state.SkipWithError("no ALLSEAL digest");
    }
    state.SetLabel(f.source + ", " + std::to_string(f.doc->getNumPages()) + " pages");
    state.counters["content_MB"] = static_cast<double>(f.contentBytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * f.contentBytes);
}
BENCHMARK(BM_Version10Fingerprint)->Unit(benchmark::kMillisecond);

void BM_OpenSslSha1SameBytes(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string bytes(static_cast<size_t>(f.contentBytes), 'x');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * f.contentBytes);
}
BENCHMARK(BM_OpenSslSha1SameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
