// A host whose first call is the engine's start-up, and which then loads a
// file with the engine it got, does nothing else before and gets a working
// engine; a host that never starts the engine still reads every file, its
// compressed cross-reference and object streams included, since the file
// layer decodes them itself. This binary holds nothing but these cases (the
// engine's suites start the engine for the whole binary), and each case runs
// in a child process of its own, so no earlier case can hide a start-up that
// did or did not happen.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// clang-format off
#include <GfxState.h>
// clang-format on

#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/GlobalParams.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// What a child reports through its exit status.
enum ChildResult {
    kLoaded = 0,
    kNotFresh = 1,  // something had started the engine before the load
    kLoadFailed = 2,
    kWrongPageCount = 3,
};

// Runs body in a forked child and answers its exit status (or 128 + the
// signal that ended it). The child leaves with _exit: nothing of the test
// program's own ending runs twice.
int inChildProcess(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::u16string wide(const std::string& utf8) {
    return std::u16string(utf8.begin(), utf8.end());  // the fixture paths are ASCII
}

int pageCountByQpdf(const fs::path& file) {
    const test::CommandResult r = test::runCommand({"qpdf", "--show-npages", file.string()});
    return r.exitCode == 0 ? std::stoi(r.out) : -1;
}

// The start-up makes the library's shared colour profiles: none yet means
// nothing started the engine in this process.
bool engineStarted() {
    return ::GfxState::sRGBProfile != nullptr;
}

int loadAlone(const fs::path& file, bool fromMemory, bool withEngine, int pages) {
    if (engineStarted()) return kNotFresh;
    PdfDocEngine engine(nullptr, withEngine ? startEngine() : nullptr);
    if (engineStarted() != withEngine) return kNotFresh;
    bool loaded;
    std::string bytes;
    if (fromMemory) {
        bytes = test::readFile(file);
        Retained<VirtualMemStream> stream(
            new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr));
        loaded = engine.loadStream(stream.get(), nullptr, nullptr);
    } else {
        loaded = engine.load(wide(file.string()).c_str(), nullptr, nullptr);
    }
    if (!loaded) {
        std::fprintf(stderr, "error code %d\n",
                     engine.getDoc() ? engine.getDoc()->getErrorCode() : -1);
        return kLoadFailed;
    }
    return engine.getPageCount() == pages ? kLoaded : kWrongPageCount;
}

TEST(EngineStartup, CompressedFilesLoadWithAndWithoutTheEngine) {
    struct Case {
        const char* fixture;
        bool fromMemory;
        bool withEngine;
    };
    const Case cases[] = {
        {"xref-objstm-flate.pdf", false, true},      {"xref-objstm-flate.pdf", true, true},
        {"xref-linearized-objstm.pdf", false, true}, {"xref-objstm-flate.pdf", false, false},
        {"xref-objstm-flate.pdf", true, false},      {"xref-linearized-objstm.pdf", false, false},
    };
    for (const Case& c : cases) {
        const fs::path file = test::fixtures() / c.fixture;
        SCOPED_TRACE(std::string(c.fixture) + (c.fromMemory ? " from memory" : " from its file") +
                     (c.withEngine ? " with the engine" : " without the engine"));
        const int pages = pageCountByQpdf(file);
        ASSERT_GT(pages, 0);
        const int result =
            inChildProcess([&] { return loadAlone(file, c.fromMemory, c.withEngine, pages); });
        EXPECT_EQ(result, kLoaded) << (result == kNotFresh         ? "the process was not fresh"
                                       : result == kLoadFailed     ? "the load failed"
                                       : result == kWrongPageCount ? "wrong page count"
                                                                   : "the child did not finish");
    }
    // The test program itself never started the engine.
    EXPECT_FALSE(engineStarted());
}

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Page 1 draws no text, page 2 text in a font of its own glyph procedures,
// page 3 text in Helvetica, which the file does not embed.
std::string threeKindsOfPage() {
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /T3 9 0 R >> >> /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 11 0 R >> >> /Contents 8 0 R >>",
        stream("0 0 1 rg 10 10 100 100 re f"),
        stream("BT /T3 24 Tf 20 100 Td (aa) Tj ET"),
        stream("BT /F1 24 Tf 20 100 Td (Hello) Tj ET"),
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
        "0] /CharProcs << /a 10 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
        "/FirstChar 97 /LastChar 97 /Widths [1000] >>",
        stream("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

TEST(EngineStartup, DisplayFontsWaitForTheFirstFontNotEmbedded) {
    const std::string bytes = threeKindsOfPage();
    // The number of the first page after which the fonts were matched; 0
    // when no page did, 9 when a render failed.
    const int result = inChildProcess([&] {
        PdfDocEngine engine(nullptr, startEngine());
        Retained<VirtualMemStream> stream(
            new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr));
        if (!engine.loadStream(stream.get(), nullptr, nullptr)) return 9;
        GlobalParamsRef params;
        if (params->displayFontsLoaded()) return 8;  // opening alone matched them
        for (int page = 1; page <= 3; ++page) {
            std::unique_ptr<RenderedBitmap> b(
                engine.renderBitmap(page, 100, 0, nullptr, nullptr, nullptr));
            if (!b) return 9;
            if (params->displayFontsLoaded()) return page;
        }
        return 0;
    });
    EXPECT_EQ(result, 3);
}

// The colour profiles the library shares between all drawing states are
// made by the start-up, before any render thread: made lazily, two first
// renders on two threads each made them and one freed the other's.
TEST(EngineStartup, TheSharedColourProfilesAreMadeBeforeAnyRender) {
    const int result = inChildProcess([] {
        if (engineStarted()) return 1;  // not a fresh process
        PdfDocEngine engine(nullptr, startEngine());
        return engineStarted() ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace quillon
