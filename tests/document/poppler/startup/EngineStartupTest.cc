// A host that makes an engine and loads a file, and does nothing else before,
// gets a working engine: the load starts the engine itself. Cross-reference
// streams are compressed, so without the decoders such a file does not open
// at all. This binary holds nothing but these cases (the bridge's suites
// start the engine for the whole binary), and each case runs in a child
// process of its own, so no earlier case can hide a load that forgot.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "document/PDFDoc.h"
#include "document/poppler/PdfEnginePoppler.h"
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

int loadAlone(const fs::path& file, bool fromMemory, int pages) {
    if (getFilterFactory() != nullptr) return kNotFresh;
    PdfEnginePoppler engine;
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

TEST(EngineStartup, ALoadAloneStartsTheEngine) {
    struct Case {
        const char* fixture;
        bool fromMemory;
    };
    const Case cases[] = {
        {"xref-objstm-flate.pdf", false},
        {"xref-objstm-flate.pdf", true},
        {"xref-linearized-objstm.pdf", false},
    };
    for (const Case& c : cases) {
        const fs::path file = test::fixtures() / c.fixture;
        SCOPED_TRACE(std::string(c.fixture) + (c.fromMemory ? " from memory" : " from its file"));
        const int pages = pageCountByQpdf(file);
        ASSERT_GT(pages, 0);
        const int result = inChildProcess([&] { return loadAlone(file, c.fromMemory, pages); });
        EXPECT_EQ(result, kLoaded) << (result == kNotFresh         ? "the process was not fresh"
                                       : result == kLoadFailed     ? "the load failed"
                                       : result == kWrongPageCount ? "wrong page count"
                                                                   : "the child did not finish");
    }
    // The test program itself never started the engine.
    EXPECT_EQ(getFilterFactory(), nullptr);
}

}  // namespace
}  // namespace quillon
