// The document's text services through the engine: finding text page by
// page, the text of all pages, drawing a page; checked against pdftotext
// -bbox, pdftotext and pdftoppm.

#include <gtest/gtest.h>

// clang-format off
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/Geometry.h"
#include "document/PDFDoc.h"
#include "document/poppler/PageBridge.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RenderFixtures.h"
#include "support/TestSupport.h"
#include "support/TextFixtures.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::wordsOf;

class DocumentTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::textFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
        doc_ = test::openPdfDoc(pages5_);
        ASSERT_TRUE(doc_->isOk());
        ASSERT_EQ(doc_->getNumPages(), 5);
    }

    // The box pdftotext -bbox gives the n-th word `text` of a page, in the
    // crop box's top-down space.
    test::BoxedWord oracleWord(int page, const std::string& text, int n = 0) {
        test::PdftotextWords found = test::pdftotextWords(pages5_, page, {"-cropbox"});
        EXPECT_EQ(found.run.exitCode, 0) << found.run.err;
        for (const test::BoxedWord& w : found.words)
            if (w.text == text && n-- == 0) return w;
        ADD_FAILURE() << "pdftotext has no " << text << " on page " << page;
        return {};
    }

    fs::path pages5_ = test::textFixtures() / "pages5.pdf";
    std::unique_ptr<PDFDoc> doc_;
};

TEST_F(DocumentTextTest, FindsTextPageByPage) {
    struct Case {
        const char16_t* text;
        int startPage;
        bool forward, caseSensitive;
        int page;   // 0: not found
        int which;  // the hit is the which-th such word of the page
    };
    const Case cases[] = {
        {u"says", 1, true, true, 1, 0},
        {u"charlie", 1, true, true, 3, 0},
        {u"charlie", 5, false, true, 3, 0},
        // Forwards from page 3, a text only on page 1 is not found.
        {u"alpha", 3, true, true, 0, 0},
        {u"alpha", 3, false, true, 1, 0},
        {u"ALPHA", 1, true, true, 0, 0},
        {u"ALPHA", 1, true, false, 1, 0},
        {u"delta", 4, true, true, 4, 0},  // the page with a crop box
        // Backwards, a page is searched from its bottom: its last hit.
        {u"common", 2, false, true, 2, 1},
        {u"common", 2, true, true, 2, 0},
        {u"nowhere", 1, true, true, 0, 0},
        {u"", 1, true, true, 0, 0},
        {u"common", 6, true, true, 0, 0},
        {u"common", 0, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()) + " from page " +
                     std::to_string(c.startPage));
        DoubleRect rect;
        double top = -1;
        EXPECT_EQ(
            doc_->findText(c.text, true, c.startPage, c.caseSensitive, c.forward, &rect, &top),
            c.page);
        if (c.page == 0) continue;
        // The hit's box grown by 1.5 points, turned into the page's
        // bottom-up space: (media - crop) / 2 + (crop - (top + height)).
        const std::string word(text.begin(), text.end());
        const test::BoxedWord w = oracleWord(c.page, c.caseSensitive ? word : "alpha", c.which);
        const double media = doc_->getPageMediaHeight(c.page);
        const double crop = doc_->getPageCropHeight(c.page);
        EXPECT_NEAR(rect.x, w.xMin - 1.5, 1e-3);
        EXPECT_NEAR(rect.w, w.xMax - w.xMin + 3, 1e-3);
        EXPECT_NEAR(rect.h, w.yMax - w.yMin + 3, 1e-3);
        EXPECT_NEAR(top, w.yMin - 1.5, 1e-3);
        EXPECT_NEAR(rect.y, (media - crop) / 2 + (crop - (w.yMax + 1.5)), 1e-3);
    }
    DoubleRect rect;
    EXPECT_EQ(doc_->findText(u"says", true, 1, true, true, &rect, nullptr), 1);
    EXPECT_EQ(doc_->findText(nullptr, true, 1, true, true, &rect, nullptr), 0);
    EXPECT_EQ(doc_->findText(u"says", true, 1, true, true, nullptr, nullptr), 0);
}

TEST_F(DocumentTextTest, SearchGoesOnFromTheLastHit) {
    // Each search that does not start at the top goes on after the hit
    // before it, and on to the next pages.
    struct Step {
        bool startAtTop;
        int startPage;
        int page, which;
    };
    const Step steps[] = {{true, 2, 2, 0}, {false, 2, 2, 1}, {false, 2, 3, 0}, {false, 3, 3, 1}};
    for (const Step& s : steps) {
        DoubleRect rect;
        double top = 0;
        ASSERT_EQ(doc_->findText(u"common", s.startAtTop, s.startPage, true, true, &rect, &top),
                  s.page);
        EXPECT_NEAR(top, oracleWord(s.page, "common", s.which).yMin - 1.5, 1e-3);
    }
}

TEST_F(DocumentTextTest, AllTextHasEveryPageAndNoPageBreaks) {
    GString text;
    ASSERT_TRUE(doc_->getAllText(&text));
    const std::string ours = bytesOf(text);
    test::CommandResult theirs = test::pdftotext(pages5_);
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    EXPECT_EQ(wordsOf(ours), wordsOf(theirs.out));
    EXPECT_EQ(ours.find('\f'), std::string::npos);
    EXPECT_EQ(ours.substr(0, 19), "Page 1 says alpha\r\n");
    // Appended to what out holds.
    GString more("before ");
    ASSERT_TRUE(doc_->getAllText(&more));
    EXPECT_EQ(bytesOf(more), "before " + ours);
    EXPECT_FALSE(doc_->getAllText(nullptr));
}

TEST_F(DocumentTextTest, ADocumentWithoutPagesHasNoText) {
    std::unique_ptr<PDFDoc> empty = test::openPdfDoc(test::textFixtures() / "empty.pdf");
    ASSERT_TRUE(empty->isOk());
    EXPECT_EQ(empty->getNumPages(), 0);
    GString text;
    EXPECT_TRUE(empty->getAllText(&text));
    EXPECT_EQ(text.getLength(), 0);
    DoubleRect rect;
    EXPECT_EQ(empty->findText(u"anything", true, 1, true, true, &rect, nullptr), 0);
}

TEST_F(DocumentTextTest, DisplayPageDrawsAsPdftoppm) {
    if (test::renderFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    const fs::path file = test::renderFixtures() / "text.pdf";
    std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
    ASSERT_TRUE(doc->isOk());
    SplashColor paper = {0xFF, 0xFF, 0xFF};
    SplashOutputDev dev(splashModeRGB8, 4, false, paper);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        displayPage(doc.get(), &dev, page, 72, 72, 0, false, true, nullptr, nullptr, nullptr);
        SplashBitmap* ours = dev.getBitmap();
        const test::PpmImage theirs = test::pdftoppmPage(file, page, 72);
        ASSERT_EQ(theirs.run.exitCode, 0) << theirs.run.err;
        ASSERT_EQ(ours->getWidth(), theirs.width);
        ASSERT_EQ(ours->getHeight(), theirs.height);
        std::string pixels;
        for (int y = 0; y < ours->getHeight(); ++y)
            pixels.append(
                reinterpret_cast<const char*>(ours->getDataPtr()) + y * ours->getRowSize(),
                3 * ours->getWidth());
        EXPECT_TRUE(pixels == theirs.pixels);
    }
    // A page that is not there draws nothing (and does not fail).
    displayPage(doc.get(), &dev, 3, 72, 72, 0, false, true, nullptr, nullptr, nullptr);
    displayPage(doc.get(), nullptr, 1, 72, 72, 0, false, true, nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace quillon
