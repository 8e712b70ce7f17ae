// Reading commands on a document whose middle pages ask for far more work
// than their size says (tests/fixtures/make_bomb_pages.py): a content stream
// that inflates to a gigabyte, an image that claims a gigabyte of samples, a
// page that draws a 100 MiB form two thousand times. Each command stops on
// the bound, in bounded memory, says which bound, and the plain pages of the
// same document read as pdftotext reads them.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::runCommand;
using test::toolPath;

// The largest resident set of any child this process has waited for.
int64_t childrensPeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// Far below the gigabytes the pages would take unbounded, far above what a
// page needs (sanitizer builds included).
constexpr int64_t kPeakMemory = int64_t{1} << 30;

constexpr char kContentBound[] = "a stream (object 15) decodes to more than";
constexpr char kDrawnBound[] =
    "the streams the page draws decode to more than 512 MB, counted each time they are drawn";

class BombPagesTool : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto made = runCommand(
            {"python3", (test::sourceDir() / "tests/fixtures/make_bomb_pages.py").string(),
             file_.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        ASSERT_LT(childrensPeakMemory(), kPeakMemory);
    }

    test::CommandResult tool(std::vector<std::string> words) const {
        words.insert(words.begin(), toolPath());
        return runCommand(words);
    }
    static std::string trimmed(std::string s) {
        while (!s.empty() && std::string_view("\r\n\f ").find(s.back()) != std::string::npos)
            s.pop_back();
        return s;
    }

    test::TempDir dir_;
    const fs::path file_ = dir_ / "bomb.pdf";
};

TEST_F(BombPagesTool, TextAndRenderStopOnTheBoundAndTheOtherPagesRead) {
    const struct {
        int page;
        const char* why;  // nullptr: the page reads
    } pages[] = {{1, nullptr}, {2, kContentBound}, {3, nullptr}, {4, kDrawnBound}, {5, nullptr}};
    for (const auto& p : pages) {
        SCOPED_TRACE("page " + std::to_string(p.page));
        const std::string n = std::to_string(p.page);
        const auto text = tool({"text", file_.string(), n});
        const fs::path png = dir_ / ("page" + n + ".png");
        const auto render = tool({"render", file_.string(), n, "50", png.string()});
        if (p.why) {
            for (const auto* r : {&text, &render}) {
                EXPECT_EQ(r->exitCode, 1) << r->err;
                EXPECT_NE(r->err.find("was stopped: "), std::string::npos) << r->err;
                EXPECT_NE(r->err.find(p.why), std::string::npos) << r->err;
            }
            EXPECT_TRUE(text.out.empty());
            EXPECT_FALSE(fs::exists(png));
        } else {
            EXPECT_EQ(text.exitCode, 0) << text.err;
            const auto oracle = test::pdftotext(file_, {"-f", n, "-l", n});
            ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
            EXPECT_EQ(trimmed(text.out), trimmed(oracle.out));
            EXPECT_EQ(render.exitCode, 0) << render.err;
            EXPECT_TRUE(fs::exists(png));
        }
        EXPECT_LT(childrensPeakMemory(), kPeakMemory);
    }
}

// The whole document at once: the text and the search go past the pages that
// were stopped, find the plain pages' words, and say why a page was stopped.
TEST_F(BombPagesTool, WholeDocumentCommandsKeepThePlainPages) {
    const auto text = tool({"text", file_.string()});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.err.find(kDrawnBound), std::string::npos) << text.err;

    const auto find = tool({"find", file_.string(), "plain page"});
    EXPECT_EQ(find.exitCode, 1);
    EXPECT_NE(find.out.find("page 1: "), std::string::npos) << find.out;
    EXPECT_NE(find.out.find("page 5: "), std::string::npos) << find.out;
    EXPECT_NE(find.err.find("quillon find: a page of "), std::string::npos) << find.err;
    EXPECT_NE(find.err.find(kDrawnBound), std::string::npos) << find.err;

    // Graying reads each page's content within the stream bound and draws
    // nothing: the saved file is sound and its plain pages unchanged. (qpdf
    // --check would decode the bombs whole: minutes and gigabytes.)
    const fs::path gray = dir_ / "gray.pdf";
    const auto grayed = tool({"gray", file_.string(), gray.string()});
    EXPECT_EQ(grayed.exitCode, 0) << grayed.err;
    EXPECT_EQ(test::pdfinfoComplaints(gray), "");
    for (const char* n : {"1", "5"})
        EXPECT_EQ(test::pdftotext(gray, {"-f", n, "-l", n}).out,
                  test::pdftotext(file_, {"-f", n, "-l", n}).out);
    EXPECT_LT(childrensPeakMemory(), kPeakMemory);
}

// JBIG2 data of a few dozen bytes that declares bitmaps of gigabytes, in an
// image and in a form's content (tests/fixtures/make_jbig2_bombs.py): every
// command ends on the budget in bounded memory, saying which stream and
// bound, measuring the bitmaps from their headers instead of decoding them;
// the plain pages and a sound JBIG2 image read and draw.
TEST(Jbig2BombsTool, EveryCommandEndsOnTheBudget) {
    test::TempDir dir;
    const fs::path file = dir / "jbig2.pdf";
    const auto made =
        runCommand({"python3", (test::sourceDir() / "tests/fixtures/make_jbig2_bombs.py").string(),
                    file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const struct {
        int page;
        const char* why;  // nullptr: the page reads
    } pages[] = {{1, nullptr},
                 {2, "a JBIG2 stream (object 12) declares bitmaps of 4030 MB"},
                 {3, "a JBIG2 stream (object 13) declares bitmaps of 4030 MB"},
                 {4, nullptr},
                 {5, nullptr}};
    for (const auto& p : pages) {
        SCOPED_TRACE("page " + std::to_string(p.page));
        const std::string n = std::to_string(p.page);
        const fs::path png = dir / ("page" + n + ".png");
        const auto text = runCommand({toolPath(), "text", file.string(), n});
        const auto render =
            runCommand({toolPath(), "render", file.string(), n, "50", png.string()});
        for (const auto* r : {&text, &render}) {
            EXPECT_EQ(r->exitCode, p.why ? 1 : 0) << r->err;
            if (p.why) {
                EXPECT_NE(r->err.find(p.why), std::string::npos) << r->err;
            }
        }
        EXPECT_EQ(fs::exists(png), p.why == nullptr);
        EXPECT_LT(childrensPeakMemory(), kPeakMemory);
    }
    const auto find = runCommand({toolPath(), "find", file.string(), "plain page"});
    EXPECT_EQ(find.exitCode, 1);
    EXPECT_NE(find.out.find("page 1: "), std::string::npos) << find.out;
    EXPECT_NE(find.out.find("page 5: "), std::string::npos) << find.out;
    EXPECT_NE(find.err.find("declares bitmaps of 4030 MB"), std::string::npos) << find.err;
    // Graying reads the form's content through its decoder, which refuses
    // the data whole.
    const fs::path gray = dir / "gray.pdf";
    const auto grayed = runCommand({toolPath(), "gray", file.string(), gray.string()});
    EXPECT_EQ(grayed.exitCode, 0) << grayed.err;
    EXPECT_EQ(test::pdfinfoField(gray, "Pages"), "5");
    EXPECT_LT(childrensPeakMemory(), kPeakMemory);
}

}  // namespace
}  // namespace quillon
