// Text of pages and rectangles, checked against pdftotext.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/TextPage.h"
#include "document/poppler/UnicodeMap.h"
#include "support/Oracles.h"
#include "support/RenderFixtures.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

using test::bytesOf;

class TextExtractionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::renderFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
        engine_ = test::loadEngine(path_);
        ASSERT_TRUE(engine_);
    }
    // The text layout of our page (from 1).
    std::shared_ptr<TextPage> page(int n) { return textPageFor(engine_->getDoc()->getPage(n)); }

    fs::path path_ = test::renderFixtures() / "text.pdf";
    std::unique_ptr<PdfDocEngine> engine_;
    GlobalParamsRef params_;
};

TEST_F(TextExtractionTest, WholeDocumentHasTheOraclesWordsInItsOrder) {
    UnicodeMapRef utf8 = params_->unicodeMapFor("UTF-8");
    ASSERT_TRUE(utf8);
    GString ours;
    ASSERT_TRUE(exportDocumentText(engine_->getDoc()->getCatalog(), &ours, utf8.get()));
    test::CommandResult theirs = test::pdftotext(path_);
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    EXPECT_EQ(words(bytesOf(ours)), words(theirs.out));
    // Lines end in CR LF; each page ends with a form feed.
    const std::string text = bytesOf(ours);
    EXPECT_NE(text.find("Quillon rendering fixture\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);
}

TEST_F(TextExtractionTest, RectangleTextHasTheOraclesWords) {
    struct Rect {
        double x0, y0, x1, y1;
    };
    // Points from the top left corner; each rectangle holds whole lines.
    const Rect rects[] = {
        {60, 100, 320, 150},   // the two left lines below the heading
        {320, 100, 560, 135},  // the right column
        {40, 40, 320, 160},    // the heading and the left column
        {60, 680, 400, 700},   // the footer
    };
    std::shared_ptr<TextPage> tp = page(1);
    ASSERT_TRUE(tp);
    for (const Rect& r : rects) {
        SCOPED_TRACE(std::to_string(r.x0) + "," + std::to_string(r.y0));
        std::unique_ptr<GString> gbk(tp->getText(r.x0, r.y0, r.x1, r.y1));
        ASSERT_TRUE(gbk);
        test::CommandResult theirs = test::pdftotext(
            path_, {"-f", "1", "-l", "1", "-x", std::to_string(static_cast<int>(r.x0)), "-y",
                    std::to_string(static_cast<int>(r.y0)), "-W",
                    std::to_string(static_cast<int>(r.x1 - r.x0)), "-H",
                    std::to_string(static_cast<int>(r.y1 - r.y0))});
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
        // The fixture's text is ASCII, the same in GBK and UTF-8.
        EXPECT_EQ(words(bytesOf(*gbk)), words(theirs.out));
    }
}

// The line of page 1 whose text starts with prefix.
const TextLineInfo* findLine(const TextPage& tp, const std::string& prefix) {
    for (const TextBlockInfo& b : tp.getBlocks())
        for (const TextLineInfo& l : b.lines) {
            if (l.chars.size() < prefix.size()) continue;
            if (std::equal(prefix.begin(), prefix.end(), l.chars.begin())) return &l;
        }
    return nullptr;
}

TEST_F(TextExtractionTest, LinesOfARectangleEndInCrLf) {
    std::shared_ptr<TextPage> tp = page(1);
    ASSERT_TRUE(tp);
    const TextLineInfo* first = findLine(*tp, "The quick");
    const TextLineInfo* second = findLine(*tp, "over the");
    const TextLineInfo* right = findLine(*tp, "Right column first");
    ASSERT_TRUE(first && second && right);
    // One whole line: one fragment with every character, no line end.
    std::vector<TextFragment> frags;
    EXPECT_EQ(tp->getFragmentsInRect(&frags, 60, first->ly0 + 0.5, 320, first->ly1 - 0.5), 1);
    EXPECT_EQ(frags[0].len, static_cast<int>(first->chars.size()));
    std::unique_ptr<GString> one(tp->getText(60, first->ly0 + 0.5, 320, first->ly1 - 0.5));
    EXPECT_EQ(bytesOf(*one), "The quick brown fox jumps");
    // Two lines on different base lines: CR LF between and after.
    std::unique_ptr<GString> two(tp->getText(60, first->ly0 + 0.5, 320, second->ly1 - 0.5));
    EXPECT_EQ(bytesOf(*two), "The quick brown fox jumps\r\nover the lazy dog again\r\n");
    // Two columns on one base line share an output line, the right one after
    // the left at its column.
    std::unique_ptr<GString> cols(tp->getText(60, first->ly0 + 0.5, 560, first->ly1 - 0.5));
    const std::string c = bytesOf(*cols);
    EXPECT_EQ(c.find("\r\n"), std::string::npos);
    EXPECT_EQ(words(c), (std::vector<std::string>{"The", "quick", "brown", "fox", "jumps", "Right",
                                                  "column", "first", "line"}));
    EXPECT_EQ(tp->getFragmentsInRect(nullptr, 0, 0, 612, 792), 0);
}

TEST_F(TextExtractionTest, AnEdgeThatCutsALineStartsAtTheNextCharacterMidpoint) {
    std::shared_ptr<TextPage> tp = page(1);
    ASSERT_TRUE(tp);
    // Find the line "The quick ..." and put the rectangle's left edge in the
    // middle of its third character, with the top edge cutting the line.
    const TextLineInfo* line = nullptr;
    for (const TextBlockInfo& b : tp->getBlocks())
        for (const TextLineInfo& l : b.lines)
            if (l.chars.size() > 3 && l.chars[0] == 'T' && l.chars[1] == 'h' && l.chars[2] == 'e' &&
                l.chars[4] == 'q')
                line = &l;
    ASSERT_TRUE(line);
    const double mid2 = (line->edges[2] + line->edges[3]) / 2;
    const double yCut = (line->ly0 + line->ly1) / 2;
    std::vector<TextFragment> frags;
    ASSERT_EQ(tp->getFragmentsInRect(&frags, mid2 - 0.01, yCut, 320, line->ly1 + 1), 1);
    EXPECT_EQ(frags[0].start, 2);
    ASSERT_EQ(tp->getFragmentsInRect(&(frags = {}), mid2 + 0.01, yCut, 320, line->ly1 + 1), 1);
    EXPECT_EQ(frags[0].start, 3);
}

TEST_F(TextExtractionTest, PointsInsideTextBlocks) {
    std::shared_ptr<TextPage> tp = page(1);
    ASSERT_TRUE(tp);
    ASSERT_FALSE(tp->getBlocks().empty());
    const TextBlockInfo& b = tp->getBlocks().front();
    EXPECT_TRUE(tp->isPointInText((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2));
    EXPECT_FALSE(tp->isPointInText(b.xMin, b.yMin));  // on the edge: not strictly inside
    EXPECT_FALSE(tp->isPointInText(5, 5));
}

TEST_F(TextExtractionTest, ToolPrintsTheTextOfAPageAndARectangle) {
    test::CommandResult all = test::runCommand({test::toolPath(), "text", path_.string(), "2"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    test::CommandResult theirs = test::pdftotext(path_, {"-f", "2", "-l", "2"});
    EXPECT_EQ(words(all.out), words(theirs.out));
    test::CommandResult rect = test::runCommand(
        {test::toolPath(), "text", path_.string(), "1", "--rect", "320", "100", "560", "135"});
    ASSERT_EQ(rect.exitCode, 0) << rect.err;
    EXPECT_EQ(words(rect.out), (std::vector<std::string>{"Right", "column", "first", "line",
                                                         "Right", "column", "second", "line"}));
    EXPECT_NE(test::runCommand({test::toolPath(), "text", path_.string(), "9"}).exitCode, 0);
    EXPECT_NE(test::runCommand({test::toolPath(), "text", path_.string(), "--rect", "1"}).exitCode,
              0);
}

}  // namespace
}  // namespace quillon
