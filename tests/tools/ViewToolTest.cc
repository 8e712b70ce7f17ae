// `quillon view`: the layout of one view and the pages its render thread
// rendered, on a document of three page sizes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Pages of 612 x 792, 842 x 595 and 300 x 400 points, without content.
std::string threeSizes() {
    // The object references assume makePdf numbers these strings 1 to 5 in order: the catalog
    // points at 2, the page tree lists 3, 4 and 5, and each page names 2 as its parent.
    return test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>"});
}

// The match is anchored only at the end of a line. So "visible: 1" does not match a "visible: 1 2"
// line, but a line that ends with the text, such as a "vertical scroll..." line ending the same
// way, would also pass.
bool hasLine(const std::string& out, const std::string& line) {
    return out.find(line + "\n") != std::string::npos;
}

// Every case runs in a 1000x900 window with its own options after --size. It checks that each
// listed line is printed, then that each page on the "visible:" line also has a "rendered page N:"
// line.
TEST(ViewTool, PrintsTheLayoutAndRendersTheVisiblePages) {
    test::TempDir dir;
    const auto pdf = dir / "three.pdf";
    test::writeFile(pdf, threeSizes());
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> lines;
    } const cases[] = {
        // One column: rows at 6, 810 and 1417, the last ending at 1817; the
        // widest page (842) centred in the 1000-pixel window.
        {{"--mode", "3"},
         {"zoom: 100 (asked 100)", "canvas: 1000 x 1823", "scroll: 0 0",
          "vertical scroll range: 0 1822 900 0 (min max page pos)", "current page: 1",
          "visible: 1 2",
          "page 2: at 79 810, 842 x 595; shows 842 x 90 from 0 0 at window 79 810"}},
        {{"--mode", "3", "--page", "3"}, {"scroll: 0 1411", "visible: 3", "current page: 3"}},
        // From 700 the window reaches 1600: page 3 (from 1417) comes into view.
        {{"--mode", "3", "--scroll", "0", "700"}, {"scroll: 0 700", "visible: 1 2 3"}},
        // Fit width in one column: the widest page, 996 x 100 / 842.
        {{"--mode", "3", "--zoom", "-2"}, {"current page: 1"}},
        {{"--mode", "1", "--rotate", "90", "--zoom", "50"},
         {"zoom: 50 (asked 50)", "canvas: 1000 x 900", "visible: 1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "view", pdf.string(), "--size",
                                         "1000x900"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        // Failures are labelled by the last argument, for example "700" for the scroll case.
        SCOPED_TRACE(argv.back());
        const auto r = test::runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const auto& l : c.lines) EXPECT_TRUE(hasLine(r.out, l)) << l << "\n" << r.out;
        const size_t visible = r.out.find("visible:");
        ASSERT_NE(visible, std::string::npos);
        // The text after "visible:" (8 characters) up to the end of the line is taken, for example
        // " 1 2 3".
        const std::string pages =
            r.out.substr(visible + 8, r.out.find('\n', visible) - visible - 8);
        // This reads one character at each odd index, so " 1 2 3" gives '1', '2' and '3'. It holds
        // only for one-digit page numbers separated by single spaces.
        for (size_t k = 1; k < pages.size(); k += 2)
            EXPECT_NE(r.out.find("rendered page " + std::string(1, pages[k]) + ":"),
                      std::string::npos)
                << r.out;
    }
}

// Options the tool refuses give exit status 2: zero, NaN or 1600.5 zoom, a zero or height-less
// --size, no --size at all, mode 5, rotation 45, and --page together with --scroll. Page 4 of a
// three-page document gives 1.
TEST(ViewTool, RefusesWhatItCannotLayOut) {
    test::TempDir dir;
    const auto pdf = dir / "three.pdf";
    test::writeFile(pdf, threeSizes());
    struct Case {
        std::vector<std::string> options;
        int exitCode;
    } const cases[] = {
        {{"--size", "1000x900", "--zoom", "0"}, 2},
        {{"--size", "1000x900", "--zoom", "nan"}, 2},
        {{"--size", "1000x900", "--zoom", "1600.5"}, 2},
        {{"--size", "0x900"}, 2},
        {{"--size", "1000"}, 2},
        {{}, 2},
        {{"--size", "1000x900", "--mode", "5"}, 2},
        {{"--size", "1000x900", "--rotate", "45"}, 2},
        {{"--size", "1000x900", "--page", "2", "--scroll", "0", "0"}, 2},
        {{"--size", "1000x900", "--page", "4"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "view", pdf.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const auto r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    }
    // A valid size with a file that does not exist gives status 1, not 2.
    const auto r = test::runCommand(
        {test::toolPath(), "view", (dir / "missing.pdf").string(), "--size", "10x10"});
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace quillon
