// Reading and rewriting whole documents, next to qpdf doing the same on the
// same files. Two generated documents of 300 text pages: one with a classic
// cross-reference table, one with object streams and a cross-reference
// stream. Every line reports our time per run, qpdf's ("qpdf_ms") and our time
// as a multiple of qpdf's ("x_qpdf"; below 1 means faster).
//
// Opening alone (the cross-reference data read, nothing loaded) is timed
// without a peer, for a plain table, a cross-reference stream and the plain
// table left to the tolerant parser.
//
// Parsing alone: a thousand page dictionaries read by the Parser from memory,
// no document and no file around them.
//
// Reading: open the document and load every object, against `qpdf --check`
// (which also parses the page contents). Rewriting: open and write the whole
// document anew, against `qpdf IN OUT`. qpdf runs as a child process, so its
// times include starting the program (a few milliseconds).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/Parser.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CFileWriter.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 300;
constexpr int kQpdfRuns = 5;

// 300 pages of Helvetica text, contents deflated, classic table.
const char* const kMakeTextPdf = R"PY(
import sys, zlib
pages = int(sys.argv[2])
objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
kids = []
for p in range(pages):
    page, content = 4 + 2 * p, 5 + 2 * p
    kids.append(b"%d 0 R" % page)
    lines = [b"BT /F1 10 Tf 50 780 Td 12 TL"]
    for l in range(55):
        lines.append(b"(Page %d line %d: the quick brown fox jumps over the lazy dog) '" % (p + 1, l))
    lines.append(b"ET")
    data = zlib.compress(b"\n".join(lines), 9)
    objs[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                  b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % content)
    objs[content] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"
objs[2] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(kids))
out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for n in sorted(objs):
    offsets[n] = len(out)
    out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
size = max(objs) + 1
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for n in range(1, size):
    out += b"%010d 00000 n \n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(sys.argv[1], "wb").write(out)
)PY";

// Runs a program with an argument vector; true when it exited with 0 (qpdf
// --check answers 0 for a clean file).
bool run(const std::vector<std::string>& argv) {
    return test::runCommand(argv).exitCode == 0;
}

// A copy of a file whose last table gets a comment after its "xref"; empty
// when the file has none.
fs::path withCommentAfterXRef(const fs::path& from, const fs::path& to) {
    std::string bytes = test::readFile(from);
    const size_t at = bytes.rfind("\nxref\n");
    if (at == std::string::npos) return {};
    bytes.insert(at + 5, " %read by the parser");
    test::writeFile(to, bytes);
    return to;
}

// The generated documents, made once in a private folder removed at exit.
struct Files {
    test::TempDir dir;
    fs::path docs[2] = {dir / "text300.pdf", dir / "text300-objstm.pdf"};  // classic, objstm
    bool ok = run({"python3", "-c", kMakeTextPdf, docs[0].string(), std::to_string(kPages)}) &&
              run({"qpdf", "--object-streams=generate", docs[0].string(), docs[1].string()});
    // The classic table with a comment after "xref": the same entries, left
    // to the tolerant parser (the table ends the file, so no offset moves).
    fs::path parsedTable =
        ok ? withCommentAfterXRef(docs[0], dir / "text300-parsed-table.pdf") : fs::path();
};

const Files& files() {
    static Files f;
    return f;
}

// Loads every object; answers how many were there. Cross-reference streams
// were read as the table when the document was opened and are left out.
int readAll(XRef* doc) {
    const std::vector<int64_t>& sections = doc->getSectionOffsets();
    int count = 0;
    for (int i = 1; i < doc->getNumEntries(); ++i) {
        const XRefEntry* e = doc->findEntry(i);
        if (e && e->type == 1 &&
            std::find(sections.begin(), sections.end(), e->offset) != sections.end())
            continue;
        if (!doc->fetch(i)->isNull()) ++count;
    }
    return count;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// qpdf's mean time for argv in milliseconds, and the counters of the line.
void compareWithQpdf(benchmark::State& state, double oursMsTotal,
                     const std::vector<std::string>& argv) {
    double total = 0;
    for (int i = 0; i < kQpdfRuns; ++i) {
        const auto start = Clock::now();
        if (!run(argv)) {
            state.SkipWithError("qpdf failed");
            return;
        }
        total += msSince(start);
    }
    const double qpdfMs = total / kQpdfRuns;
    // What starting the program alone costs qpdf, for reading the ratio.
    static const double startMs = [] {
        double t = 0;
        for (int i = 0; i < kQpdfRuns; ++i) {
            const auto start = Clock::now();
            run({"qpdf", "--version"});
            t += msSince(start);
        }
        return t / kQpdfRuns;
    }();
    state.counters["qpdf_start_ms"] = startMs;
    const double oursMs = oursMsTotal / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs;
    state.counters["qpdf_ms"] = qpdfMs;
    state.counters["x_qpdf"] = oursMs / qpdfMs;
}

bool prepare(benchmark::State& state) {
    if (!files().ok) {
        state.SkipWithError("could not make the documents (python3, qpdf)");
        return false;
    }
    return true;
}

void BM_OpenReadAll(benchmark::State& state) {
    if (!prepare(state)) return;
    const fs::path& path = files().docs[state.range(0)];
    double total = 0;
    int objects = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        objects = readAll(test::openXRefFile(path).get());
        const double ms = msSince(start);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["objects"] = objects;
    compareWithQpdf(state, total, {"qpdf", "--check", path.string()});
}

void BM_FullRewrite(benchmark::State& state) {
    if (!prepare(state)) return;
    const fs::path& path = files().docs[state.range(0)];
    const fs::path out = files().dir / ("rewritten" + std::to_string(state.range(0)) + ".pdf");
    double total = 0;
    int64_t size = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            const std::unique_ptr<XRef> doc = test::openXRefFile(path);
            CFileWriter w(out.c_str());
            size = doc->writeFullRewrite(&w, 1.7);
            if (!w.close()) size = 0;
        }
        const double ms = msSince(start);
        total += ms;
        state.SetIterationTime(ms / 1000.0);
        if (size <= 0) {
            state.SkipWithError("the rewrite failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(size);
    const fs::path qpdfOut = files().dir / "qpdf-out.pdf";
    compareWithQpdf(state, total, {"qpdf", path.string(), qpdfOut.string()});
}

// Opening alone: the cross-reference data read, no object loaded. Argument 0:
// the classic table; 1: the cross-reference stream; 2: the classic table
// left to the tolerant parser (what every table cost before the plain ones
// were read from the bytes).
void BM_OpenTable(benchmark::State& state) {
    if (!prepare(state)) return;
    const fs::path& path = state.range(0) == 2 ? files().parsedTable : files().docs[state.range(0)];
    if (path.empty()) {
        state.SkipWithError("no table to comment");
        return;
    }
    int entries = 0;
    for (auto _ : state) {
        const std::unique_ptr<XRef> doc = test::openXRefFile(path);
        entries = doc->isOk() ? doc->getNumEntries() : 0;
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = entries;
}

// The Parser alone on the page dictionaries a large document is mostly made
// of, one after the other in a buffer.
void BM_ParsePageDicts(benchmark::State& state) {
    constexpr int kDicts = 1000;
    std::string text;
    for (int i = 0; i < kDicts; ++i)
        text += "<< /Contents " + std::to_string(2 * i + 5) +
                " 0 R /MediaBox [ 0 0 612 792 ] /Parent 2 0 R /Resources << /Font << /F1 " +
                std::to_string(2 * i + 6) + " 0 R >> >> /Type /Page >>\n";
    int parsed = 0;
    for (auto _ : state) {
        auto* mem = new MemStream(reinterpret_cast<unsigned char*>(text.data()), 0,
                                  static_cast<int64_t>(text.size()), nullptr);
        Parser parser(nullptr, new Lexer(nullptr, static_cast<Stream*>(mem)), true);
        parsed = 0;
        for (;;) {
            ObjSlot o;
            if (parser.getObj(o.out())->isEOF()) break;
            ++parsed;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["dicts"] = parsed;
    state.SetItemsProcessed(state.iterations() * kDicts);
}

// Argument 0: classic table; 1: object streams.
BENCHMARK(BM_OpenReadAll)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRewrite)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTable)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParsePageDicts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
