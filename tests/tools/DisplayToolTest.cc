// `quillon find`, `select`, `print` and `view --png` on documents of words,
// against pdftotext, pdfinfo and pdftoppm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/Picture.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Each page has "Needle" on its first line and "needle" on its second. So each page gives two
// hits, and four pages give the eight hits checked below.
std::vector<test::WordsPage> wordPages(int n) {
    std::vector<test::WordsPage> pages;
    for (int i = 0; i < n; ++i)
        pages.push_back({{"page " + std::to_string(i + 1) + " Needle", "hay needle hay"}});
    return pages;
}

TEST(DisplayTool, FindListsEveryHitPdftotextHasInOrder) {
    test::TempDir dir;
    const auto pdf = dir / "doc.pdf";
    test::writeFile(pdf, test::wordsPdf(wordPages(4)));
    std::vector<std::string> expected;
    // pdftotext's words are compared in lower case because the tool is searched for "NEEDLE" and
    // must find both spellings.
    for (const auto& w : test::pdftotextWords(pdf)) {
        std::string lower = w.text;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower != "needle") continue;
        char line[96];
        // Bottom-up, grown by 1.5 points, as the view marks the hit.
        std::snprintf(line, sizeof line, "page %d: %.2f", w.page, w.xMin - 1.5);
        expected.push_back(line);
    }
    ASSERT_EQ(expected.size(), 8u);
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> hits;
    } const cases[] = {
        {{}, expected},
        {{"--from", "3"}, {expected.begin() + 4, expected.end()}},
        {{"--backward"}, {expected.rbegin(), expected.rend()}},
        {{"--backward", "--from", "2"}, {expected.rbegin() + 4, expected.rend()}},
    };
    // Case "--from 3" drops pages 1 and 2, which are the first four hits. "--backward --from 2"
    // reverses the list and drops the four hits of pages 4 and 3, leaving page 2 and then page 1.
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "find", pdf.string(), "NEEDLE"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const auto r = test::runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream out(r.out);
        std::string line;
        size_t k = 0;
        while (std::getline(out, line)) {
            ASSERT_LT(k, c.hits.size()) << r.out;
            // Only the start of each output line is compared, so the tool may print more after the
            // expected page and coordinate.
            EXPECT_EQ(line.rfind(c.hits[k], 0), 0u) << line << " vs " << c.hits[k];
            ++k;
        }
        EXPECT_EQ(k, c.hits.size()) << r.out;
    }
    // With no hit the tool prints "not found". A start page beyond the document's four pages exits
    // with 1.
    const auto none = test::runCommand({test::toolPath(), "find", pdf.string(), "absent"});
    EXPECT_EQ(none.out, "not found\n");
    EXPECT_EQ(
        test::runCommand({test::toolPath(), "find", pdf.string(), "x", "--from", "9"}).exitCode, 1);
}

TEST(DisplayTool, SelectGivesTheTextOfTheDraggedRectangle) {
    test::TempDir dir;
    const auto pdf = dir / "doc.pdf";
    test::writeFile(pdf, test::wordsPdf(wordPages(2)));
    struct Case {
        std::vector<std::string> rect;
        std::string text;
    } const cases[] = {
        {{"0", "0", "300", "400"}, "page 2 Needle"},
        {{"0", "50", "300", "66"}, "hay needle hay"},
        // The top edge cuts the line in "needle": the text starts after it.
        {{"70", "55", "300", "80"}, "hay"},
        {{"0", "200", "300", "400"}, ""},
    };
    // All four rectangles are on page 2. One covering the whole first line gives its text, a band
    // from 50 to 66 gives the second line, and an empty area gives no output at all.
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "select", pdf.string(), "2"};
        argv.insert(argv.end(), c.rect.begin(), c.rect.end());
        const auto r = test::runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (c.text.empty())
            EXPECT_EQ(r.out, "");
        else
            EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    }
    // A page past the end exits with 1, while a rectangle missing its coordinates is an argument
    // error and exits with 2.
    EXPECT_EQ(test::runCommand({test::toolPath(), "select", pdf.string(), "3", "0", "0", "1", "1"})
                  .exitCode,
              1);
    EXPECT_EQ(test::runCommand({test::toolPath(), "select", pdf.string(), "1", "0"}).exitCode, 2);
}

TEST(DisplayTool, PrintWritesCopiesOfThePages) {
    test::TempDir dir;
    const auto pdf = dir / "doc.pdf";
    test::writeFile(pdf, test::wordsPdf(wordPages(5)));
    const auto out = dir / "out.pdf";
    struct Case {
        std::vector<std::string> options;
        int pages;
    } const cases[] = {
        {{}, 5},
        {{"--pages", "2-4", "--copies", "2"}, 6},
        {{"--pages", "1,3,5", "--duplex-manual", "--fit", "--dpi", "72"}, 3},
    };
    // Pages 2 to 4 printed twice give 3 times 2, which is 6 pages. The list 1,3,5 gives 3 pages,
    // whatever the other options do.
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "print", pdf.string(), out.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        const auto r = test::runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(test::pdfinfoField(out, "Pages"), std::to_string(c.pages));
    }
    struct Bad {
        std::vector<std::string> options;
        int exitCode;
    } const bad[] = {
        {{"--pages", "0-2"}, 2}, {{"--pages", "4-9"}, 2}, {{"--pages", "3-2"}, 2},
        {{"--pages", "1,"}, 2},  {{"--copies", "0"}, 2},  {{"--copies", "1000000"}, 2},
        {{"--dpi", "5000"}, 2},  {{"--pages", "-1"}, 2},
    };
    // Every refused range, count or resolution exits with 2 before anything is written, so no
    // bad.pdf may be left behind.
    for (const Bad& b : bad) {
        std::vector<std::string> argv = {test::toolPath(), "print", pdf.string(),
                                         (dir / "bad.pdf").string()};
        argv.insert(argv.end(), b.options.begin(), b.options.end());
        EXPECT_EQ(test::runCommand(argv).exitCode, b.exitCode) << b.options[0];
        EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
    }
    // Never over its input.
    EXPECT_EQ(test::runCommand({test::toolPath(), "print", pdf.string(), pdf.string()}).exitCode,
              1);
}

TEST(DisplayTool, ViewPaintsThePagesWherePdftoppmPutsThem) {
    test::TempDir dir;
    const auto pdf = dir / "doc.pdf";
    test::writeFile(pdf, test::wordsPdf(wordPages(3)));
    const auto png = dir / "view.png";
    // The window is 700 by 900, and the tool prints one line for each page it shows. Each line
    // gives the page's place and the part painted, taken from the page's pixels and set at a
    // window position.
    const auto r = test::runCommand({test::toolPath(), "view", pdf.string(), "--size", "700x900",
                                     "--mode", "3", "--png", png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Picture painted;
    const std::string bytes = test::readFile(png);
    ASSERT_TRUE(painted.loadFromBytes(bytes.data(), bytes.size(), "PNG"));
    ASSERT_EQ(painted.width(), 700);
    // Each visible page where the command says it is, as pdftoppm renders
    // it, edges included (the frame and the shadow lie outside the page).
    std::istringstream out(r.out);
    std::string line;
    int pages = 0;
    while (std::getline(out, line)) {
        int page, w, h, bx, by, sx, sy;
        double cx, cy, cw, ch;
        if (std::sscanf(line.c_str(),
                        "page %d: at %lf %lf, %lf x %lf; shows %d x %d from %d %d at window %d %d",
                        &page, &cx, &cy, &cw, &ch, &w, &h, &bx, &by, &sx, &sy) != 11)
            continue;
        ++pages;
        // The oracle is rendered at 72 dpi, so its pixels match the tool's. Pixel (bx+x, by+y) of
        // the oracle is compared with (sx+x, sy+y) of the painted picture.
        const test::PpmImage oracle = test::pdftoppmPage(pdf, page, 72);
        int differ = 0;
        // Every third pixel, and the last row and column.
        auto samples = [](int n) {
            std::vector<int> v;
            for (int i = 0; i < n; i += 3) v.push_back(i);
            if (n > 0 && v.back() != n - 1) v.push_back(n - 1);
            return v;
        };
        for (int y : samples(h))
            for (int x : samples(w)) {
                // PPM rows hold 3 bytes per pixel in RGB order. They are packed into 0xRRGGBB, and
                // the painted pixel is masked to its low 24 bits to match.
                const size_t at = (size_t(by + y) * oracle.width + bx + x) * 3;
                const uint32_t want = (uint32_t(uint8_t(oracle.pixels[at])) << 16) |
                                      (uint32_t(uint8_t(oracle.pixels[at + 1])) << 8) |
                                      uint8_t(oracle.pixels[at + 2]);
                if ((painted.pixel(sx + x, sy + y) & 0xFFFFFF) != want) ++differ;
            }
        EXPECT_EQ(differ, 0) << line;
    }
    EXPECT_EQ(pages, 3) << r.out;
    // A second run over the existing PNG succeeds, but a PNG path that is the input PDF itself is
    // refused with 1.
    const auto again = test::runCommand(
        {test::toolPath(), "view", pdf.string(), "--size", "700x900", "--png", png.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(test::runCommand({test::toolPath(), "view", pdf.string(), "--size", "700x900",
                                "--png", pdf.string()})
                  .exitCode,
              1);
}

}  // namespace
}  // namespace quillon
