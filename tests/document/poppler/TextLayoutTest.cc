// The layout our text pages rebuild from the library's (columns, the page's
// primary rotation and direction, fragments at mixed rotations) and the text
// laid out from it, checked against the library's own text of a rectangle,
// pdftotext and pdftotext -bbox.

#include <gtest/gtest.h>

// clang-format off
#include <TextOutputDev.h>
#include <goo/GooString.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/TextPage.h"
#include "document/poppler/UnicodeMap.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RenderFixtures.h"
#include "support/TestSupport.h"
#include "support/TextFixtures.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;

struct PageCase {
    const char* file;
    int page;
};

std::string describe(const PageCase& c) {
    return std::string(c.file) + " page " + std::to_string(c.page);
}

class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::textFixtures().empty() || test::renderFixtures().empty())
            GTEST_SKIP() << "fixtures could not be made";
        utf8_ = params_->unicodeMapFor("UTF-8");
        ASSERT_TRUE(utf8_);
    }

    static fs::path pathOf(const char* file) {
        const fs::path text = test::textFixtures() / file;
        return fs::exists(text) ? text : test::renderFixtures() / file;
    }

    // The library's layout of a page and ours over it, counting columns in
    // characters as the library does for its own (Unicode) text.
    struct Layout {
        std::unique_ptr<PDFDoc> doc;
        ::TextPage* library = nullptr;
        std::unique_ptr<TextPage> ours;
        double width = 0, height = 0;
    };
    Layout layout(const PageCase& c) {
        Layout l;
        l.doc = test::openPdfDoc(pathOf(c.file));
        EXPECT_TRUE(l.doc->isOk());
        if (!l.doc->isOk()) return l;
        Page* page = l.doc->getPage(c.page);
        std::shared_ptr<TextPage> kept = page ? textPageFor(page) : nullptr;
        l.library = kept ? kept->getLibraryPage() : nullptr;
        EXPECT_TRUE(l.library);
        if (!l.library) return l;
        l.ours = std::make_unique<TextPage>(l.library, utf8_.get());
        l.width = page->getCropWidth();
        l.height = page->getCropHeight();
        return l;
    }

    std::string ourText(Layout& l, double x0, double y0, double x1, double y1) {
        std::vector<TextFragment> frags;
        l.ours->getFragmentsInRect(&frags, x0, y0, x1, y1);
        std::unique_ptr<GString> text(
            l.ours->getFragmentText(&frags, utf8_.get(), quillon::eolDOS));
        return bytesOf(*text);
    }

    GlobalParamsRef params_;
    UnicodeMapRef utf8_;
};

// Every page of the fixtures, its whole text laid out: the library lays out
// a rectangle's text as we do when the rectangle holds whole lines, so its
// text (UTF-8, CR LF) is ours byte for byte: the same columns, the same
// order of the lines at mixed rotations, the same direction marks.
TEST_F(TextLayoutTest, WholePageTextIsTheLibrarysText) {
    const PageCase cases[] = {
        {"text.pdf", 1},      {"text.pdf", 2},      {"rtl.pdf", 1},        {"rtl.pdf", 2},
        {"mixed-rot.pdf", 1}, {"mixed-rot.pdf", 2}, {"cjk-others.pdf", 1}, {"pages5.pdf", 3},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(describe(c));
        Layout l = layout(c);
        ASSERT_TRUE(l.ours);
        std::unique_ptr<GooString> theirs(l.library->getText(0, 0, l.width, l.height, ::eolDOS));
        ASSERT_TRUE(theirs);
        EXPECT_EQ(ourText(l, 0, 0, l.width, l.height), theirs->toStr());
    }
}

// One line at a time, as pdftotext gives the text of a rectangle around the
// line's base line: right-to-left runs in reading order between direction
// marks, a page that reads right to left wrapped in them as a whole.
TEST_F(TextLayoutTest, LinesOfRightToLeftTextAreThoseOfPdftotext) {
    for (int page = 1; page <= 2; ++page) {
        Layout l = layout({"rtl.pdf", page});
        ASSERT_TRUE(l.ours);
        int lines = 0;
        for (const TextBlockInfo& b : l.ours->getBlocks())
            for (const TextLineInfo& line : b.lines) {
                SCOPED_TRACE("page " + std::to_string(page) + " line at " +
                             std::to_string(line.base));
                ++lines;
                const std::string ours = ourText(l, line.xMin - 2, (line.yMin + line.yMax) / 2,
                                                 line.xMax + 2, (line.yMin + line.yMax) / 2 + 1);
                const int x = static_cast<int>(line.xMin) - 2;
                const int y = static_cast<int>(line.base) - 4;
                const int w = static_cast<int>(line.xMax - line.xMin) + 4;
                test::CommandResult theirs = test::pdftotext(
                    pathOf("rtl.pdf"), {"-f", std::to_string(page), "-l", std::to_string(page),
                                        "-x", std::to_string(x), "-y", std::to_string(y), "-W",
                                        std::to_string(w), "-H", "8"});
                ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
                std::string text = theirs.out;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\f'))
                    text.pop_back();
                EXPECT_EQ(ours, text);
            }
        EXPECT_EQ(lines, 3);
    }
}

// Each word of pdftotext -bbox stands in one of our lines, at the same
// place along the line and across it, whatever the line's rotation.
TEST_F(TextLayoutTest, LinesAtEveryRotationHoldTheWordsOfPdftotextBbox) {
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        Layout l = layout({"mixed-rot.pdf", page});
        ASSERT_TRUE(l.ours);
        const test::PdftotextWords oracle = test::pdftotextWords(pathOf("mixed-rot.pdf"), page);
        ASSERT_EQ(oracle.run.exitCode, 0) << oracle.run.err;
        const std::vector<test::BoxedWord>& words = oracle.words;
        ASSERT_GT(words.size(), 20u);
        std::set<int> rotations;
        for (const test::BoxedWord& w : words) {
            SCOPED_TRACE(w.text);
            bool found = false;
            for (const TextBlockInfo& b : l.ours->getBlocks())
                for (const TextLineInfo& line : b.lines) {
                    const bool alongX = line.rot == 0 || line.rot == 2;
                    const double a0 = alongX ? w.xMin : w.yMin, a1 = alongX ? w.xMax : w.yMax;
                    const double c0 = alongX ? w.yMin : w.xMin, c1 = alongX ? w.yMax : w.xMax;
                    if (std::fabs(line.ly0 - c0) > 1e-3 || std::fabs(line.ly1 - c1) > 1e-3)
                        continue;
                    const size_t n = w.text.size();
                    for (size_t k = 0; k + n <= line.chars.size() && !found; ++k) {
                        if (!std::equal(w.text.begin(), w.text.end(), line.chars.begin() + k))
                            continue;
                        const double e0 = line.edges[k], e1 = line.edges[k + n];
                        found = std::fabs(std::min(e0, e1) - a0) < 1e-3 &&
                                std::fabs(std::max(e0, e1) - a1) < 1e-3;
                        if (found) rotations.insert(line.rot);
                    }
                }
            EXPECT_TRUE(found);
        }
        const std::set<int> expected = page == 1 ? std::set<int>{0, 3} : std::set<int>{0, 1, 3};
        EXPECT_EQ(rotations, expected);
    }
}

TEST_F(TextLayoutTest, ColumnsCountWhatTheTextEncodingWrites) {
    // In GBK an ideograph takes two columns, as it takes two bytes; in a
    // Unicode encoding it takes one.
    Layout l = layout({"cjk-gb1.pdf", 1});
    ASSERT_TRUE(l.ours);
    UnicodeMapRef gbk = params_->textUnicodeMap();
    TextPage gbkColumns(l.library, gbk.get());
    TextPage defaultColumns(l.library);
    ASSERT_EQ(gbkColumns.getBlocks().size(), l.ours->getBlocks().size());
    for (size_t b = 0; b < gbkColumns.getBlocks().size(); ++b)
        for (size_t i = 0; i < gbkColumns.getBlocks()[b].lines.size(); ++i) {
            const TextLineInfo& g = gbkColumns.getBlocks()[b].lines[i];
            const TextLineInfo& u = l.ours->getBlocks()[b].lines[i];
            EXPECT_EQ(defaultColumns.getBlocks()[b].lines[i].cols, g.cols);
            int wide = 0;
            for (uint32_t c : g.chars) wide += c >= 0x80;
            EXPECT_EQ(g.cols.back() - g.cols.front(), u.cols.back() - u.cols.front() + wide);
        }
}

TEST_F(TextLayoutTest, PrimaryRotationAndDirection) {
    struct Case {
        PageCase page;
        int rot;
        bool leftToRight;
    };
    const Case cases[] = {
        {{"text.pdf", 1}, 0, true},      {{"rtl.pdf", 1}, 0, false},      {{"rtl.pdf", 2}, 0, true},
        {{"mixed-rot.pdf", 1}, 0, true}, {{"mixed-rot.pdf", 2}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.page));
        Layout l = layout(c.page);
        ASSERT_TRUE(l.ours);
        EXPECT_EQ(l.ours->getPrimaryRot(), c.rot);
        EXPECT_EQ(l.ours->isPrimaryLR(), c.leftToRight);
    }
}

}  // namespace
}  // namespace quillon
