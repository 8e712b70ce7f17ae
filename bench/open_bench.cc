// Opening 1,000- and 5,000-page documents (cross-reference data, catalog with
// the page list, document information and outline), next to pdfinfo and qpdf
// --check on the same files, and rewriting them whole. Generated files: a
// classic cross-reference table, and the same document rewritten by qpdf with
// object streams; the time per page should not grow with the page count.
//
// BM_Open opens and closes the document in this process (the pages' contents
// and resources and the outline are read on first use, not at open).
// BM_OpenAndFirstUse opens it and asks for what a viewer showing the first
// page with its bookmarks asks for: that page's contents and resources and
// the outline. BM_FullRewrite
// opens it and writes it anew (as `quillon save --full` does) into a file.
// BM_Process runs a program once per iteration as a child process and reports
// its wall time and its peak resident memory ("maxrss_kB", from wait4): our
// own open (this program started with --open-once, so its figure includes
// the program itself; it ends without freeing the document, as the tool
// does), pdfinfo and qpdf --check. Child times include
// starting the program.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/EngineStartup.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {1000, 5000};

// Pages in a two-level tree (20 nodes of 50 pages), each with its own text
// content stream, a shared font, and a bookmark for every tenth page.
std::string makeDocument(int pages) {
    std::vector<std::string> objs;
    auto add = [&](std::string body) {
        objs.push_back(std::move(body));
        return static_cast<int>(objs.size());
    };
    add("<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
    add("");  // root Pages, filled in below
    add("");  // Outlines, filled in below
    const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string rootKids;
    std::vector<int> pageNums;
    for (int node = 0; node < pages / 50; ++node) {
        const int nodeNum = add("");
        rootKids += std::to_string(nodeNum) + " 0 R ";
        std::string kids;
        for (int i = 0; i < 50; ++i) {
            const int n = node * 50 + i + 1;
            const std::string text =
                "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(n) + " of the benchmark) Tj ET";
            const int contents = add("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" +
                                     text + "\nendstream");
            const int page = add("<< /Type /Page /Parent " + std::to_string(nodeNum) +
                                 " 0 R /Contents " + std::to_string(contents) + " 0 R >>");
            kids += std::to_string(page) + " 0 R ";
            pageNums.push_back(page);
        }
        objs[static_cast<size_t>(nodeNum - 1)] =
            "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count 50 >>";
    }
    objs[1] = "<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(pages) +
              " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
              " 0 R >> >> >>";
    std::vector<int> marks;
    const int firstMark = static_cast<int>(objs.size()) + 1;
    for (int i = 0; i < pages / 10; ++i) marks.push_back(firstMark + i);
    for (size_t i = 0; i < marks.size(); ++i) {
        std::string item = "<< /Title (Chapter " + std::to_string(i + 1) +
                           ") /Parent 3 0 R /Dest [" + std::to_string(pageNums[i * 10]) +
                           " 0 R /Fit]";
        if (i > 0) item += " /Prev " + std::to_string(marks[i - 1]) + " 0 R";
        if (i + 1 < marks.size()) item += " /Next " + std::to_string(marks[i + 1]) + " 0 R";
        add(item + " >>");
    }
    objs[2] = "<< /Type /Outlines /First " + std::to_string(marks.front()) + " 0 R /Last " +
              std::to_string(marks.back()) + " 0 R /Count " + std::to_string(marks.size()) + " >>";

    return test::makePdf(objs);
}

struct ChildRun {
    int status = -1;
    double ms = 0;
    long maxrssKb = 0;
};

// Runs argv (output discarded) and measures it. Must be called from a small
// process: a child's peak memory starts from that of the process it was
// forked from, so the benchmark itself measures through a fresh copy of this
// program (see measure).
ChildRun runDirect(const std::vector<std::string>& argv) {
    ChildRun run;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    rusage usage{};
    int status = 0;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.maxrssKb = usage.ru_maxrss;
    }
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return run;
}

// Runs argv through "this program --measure argv..." and reads back its
// status, time and peak memory.
ChildRun measure(const std::vector<std::string>& argv) {
    std::vector<std::string> full = {"/proc/self/exe", "--measure"};
    full.insert(full.end(), argv.begin(), argv.end());
    ChildRun run;
    std::sscanf(test::runCommand(full).out.c_str(), "%d %lf %ld", &run.status, &run.ms,
                &run.maxrssKb);
    return run;
}

// The documents of each size, made once in a private folder removed at exit.
struct Files {
    test::TempDir dir;
    fs::path classic[2], objstm[2];
    Files() {
        for (int i = 0; i < 2; ++i) {
            const std::string pages = std::to_string(kSizes[i]);
            classic[i] = dir / ("classic" + pages + ".pdf");
            objstm[i] = dir / ("objstm" + pages + ".pdf");
            test::writeFile(classic[i], makeDocument(kSizes[i]));
            ChildRun q = measure(
                {"qpdf", "--object-streams=generate", classic[i].string(), objstm[i].string()});
            if (q.status != 0) objstm[i] = classic[i];
        }
    }
};

const Files& files() {
    static Files f;
    return f;
}

// This program's path, for running it as a child.
const std::string& self() {
    static const std::string path = fs::read_symlink("/proc/self/exe").string();
    return path;
}

// The file of one size (0 or 1 in kSizes), classic (0) or with object
// streams (1).
const fs::path& fileFor(int variant, int size) {
    return variant == 0 ? files().classic[size] : files().objstm[size];
}

// The file BM_Open, BM_OpenAndFirstUse and BM_FullRewrite work on: their
// arguments are (objstm, size).
std::string argumentFile(const benchmark::State& state) {
    return fileFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).string();
}

int openOnce(const std::string& path, int pages) {
    startEngine();
    const auto doc = test::openPdfDoc(path);
    const int code = doc->isOk() && doc->getNumPages() == pages ? 0 : 1;
    // The process ends as the tool ends a command: without taking the
    // document apart object by object first.
    std::fflush(nullptr);
    _exit(code);
}

void BM_Open(benchmark::State& state) {
    startEngine();
    const std::string path = argumentFile(state);
    const int pages = kSizes[state.range(1)];
    for (auto _ : state) {
        const auto doc = test::openPdfDoc(path);
        if (!doc->isOk() || doc->getNumPages() != pages) {
            state.SkipWithError("the document did not open");
            break;
        }
        benchmark::DoNotOptimize(doc->getPage(pages));
    }
    state.counters["pages"] = pages;
    state.counters["per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Open)
    ->ArgNames({"objstm", "size"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_OpenAndFirstUse(benchmark::State& state) {
    startEngine();
    const std::string path = argumentFile(state);
    const int pages = kSizes[state.range(1)];
    for (auto _ : state) {
        const auto doc = test::openPdfDoc(path);
        Page* first = doc->isOk() ? doc->getPage(1) : nullptr;
        if (!first || doc->getNumPages() != pages || !first->getContents()->isStream() ||
            !first->getResourceDict()->isDict() || !doc->getOutline()) {
            state.SkipWithError("the document did not open whole");
            break;
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenAndFirstUse)
    ->ArgNames({"objstm", "size"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FullRewrite(benchmark::State& state) {
    startEngine();
    const std::string path = argumentFile(state);
    const fs::path out = files().dir / "rewritten.pdf";
    int64_t size = 0;
    for (auto _ : state) {
        const std::unique_ptr<XRef> doc = test::openXRefFile(path);
        doc->setFullRewrite(true);
        int error = 0;
        size = saveDocument(doc.get(), path, out.string(), 1.7, &error);
        if (size <= 0) {
            state.SkipWithError("the rewrite failed");
            break;
        }
    }
    state.counters["pages"] = kSizes[state.range(1)];
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_FullRewrite)
    ->ArgNames({"objstm", "size"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Program 0 our open, 1 pdfinfo, 2 qpdf --check.
void BM_Process(benchmark::State& state) {
    const std::string path =
        fileFor(static_cast<int>(state.range(1)), static_cast<int>(state.range(2))).string();
    std::vector<std::string> argv;
    switch (state.range(0)) {
        case 0:
            argv = {self(), "--open-once", path, std::to_string(kSizes[state.range(2)])};
            break;
        case 1:
            argv = {"pdfinfo", path};
            break;
        default:
            argv = {"qpdf", "--check", path};
            break;
    }
    long maxrss = 0;
    for (auto _ : state) {
        const ChildRun run = measure(argv);
        if (run.status != 0) {
            state.SkipWithError(("child failed: " + argv[0]).c_str());
            break;
        }
        state.SetIterationTime(run.ms / 1000.0);
        maxrss = std::max(maxrss, run.maxrssKb);
    }
    state.counters["maxrss_kB"] = static_cast<double>(maxrss);
    static const char* const kNames[] = {"quillon", "pdfinfo", "qpdf_check"};
    state.SetLabel(kNames[std::min<int64_t>(state.range(0), 2)]);
}
BENCHMARK(BM_Process)
    ->ArgNames({"program", "objstm", "size"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
    // The child modes of BM_Process: open one document and exit; run a
    // program and print its exit status, time in ms and peak memory in kB.
    if (argc == 4 && std::strcmp(argv[1], "--open-once") == 0)
        return quillon::openOnce(argv[2], std::atoi(argv[3]));
    if (argc > 2 && std::strcmp(argv[1], "--measure") == 0) {
        const quillon::ChildRun run =
            quillon::runDirect(std::vector<std::string>(argv + 2, argv + argc));
        std::printf("%d %.3f %ld\n", run.status, run.ms, run.maxrssKb);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
