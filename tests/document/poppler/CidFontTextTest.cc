// Text of CID fonts that are not embedded, whose character codes go through
// a predefined CMap and whose CIDs become text through the collection's
// CID-to-Unicode table, checked against pdftotext.

#include <gtest/gtest.h>

// clang-format off
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>
// clang-format on

#include <memory>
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
#include "support/TestSupport.h"
#include "support/TextFixtures.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::wordsOf;

class CidFontTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::textFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    }

    // The text of a page through map.
    std::string pageText(const fs::path& file, int page, const UnicodeMap* map) {
        std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
        EXPECT_TRUE(doc->isOk());
        std::shared_ptr<TextPage> tp = doc->isOk() ? textPageFor(doc->getPage(page)) : nullptr;
        EXPECT_TRUE(tp);
        GString out;
        if (tp) tp->appendAllText(&out, map);
        return bytesOf(out);
    }

    // Our words of each page against pdftotext's.
    void expectOraclesWords(const char* name, int pages) {
        const fs::path file = test::textFixtures() / name;
        UnicodeMapRef utf8 = params_->unicodeMapFor("UTF-8");
        ASSERT_TRUE(utf8);
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(std::string(name) + " page " + std::to_string(page));
            test::CommandResult theirs =
                test::pdftotext(file, {"-f", std::to_string(page), "-l", std::to_string(page)});
            ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
            ASSERT_FALSE(wordsOf(theirs.out).empty());
            EXPECT_EQ(wordsOf(pageText(file, page, utf8.get())), wordsOf(theirs.out));
        }
    }

    GlobalParamsRef params_;
};

TEST_F(CidFontTextTest, CarriedCollectionGivesTheOraclesText) {
    expectOraclesWords("cjk-gb1.pdf", 1);
}

TEST_F(CidFontTextTest, CollectionsWeDoNotCarryGiveTheOraclesText) {
    // Japanese, traditional Chinese and Korean, one page each: their CMaps
    // and tables are the ones installed with the PDF library.
    expectOraclesWords("cjk-others.pdf", 3);
}

TEST_F(CidFontTextTest, CollectionsWeDoNotCarryAreDrawn) {
    const fs::path file = test::textFixtures() / "cjk-others.pdf";
    std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
    ASSERT_TRUE(doc->isOk());
    // One device for the document: the bridge starts it on the document once.
    SplashColor paper = {0xFF, 0xFF, 0xFF};
    SplashOutputDev dev(splashModeRGB8, 4, false, paper);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        displayPage(doc.get(), &dev, page, 72, 72, 0, false, true, nullptr, nullptr, nullptr);
        SplashBitmap* ours = dev.getBitmap();
        ASSERT_TRUE(ours);
        const test::PpmImage theirs = test::pdftoppmPage(file, page, 72);
        ASSERT_EQ(theirs.run.exitCode, 0) << theirs.run.err;
        ASSERT_EQ(ours->getWidth(), theirs.width);
        ASSERT_EQ(ours->getHeight(), theirs.height);
        // Ink where the oracle has ink: a page whose CMap is missing stays
        // white.
        long inkOurs = 0, inkTheirs = 0, differ = 0;
        for (int y = 0; y < theirs.height; ++y)
            for (int x = 0; x < theirs.width; ++x) {
                const unsigned char* p = ours->getDataPtr() + y * ours->getRowSize() + 3 * x;
                const size_t at = 3 * (static_cast<size_t>(y) * theirs.width + x);
                const bool a = p[0] < 128, b = static_cast<unsigned char>(theirs.pixels[at]) < 128;
                inkOurs += a;
                inkTheirs += b;
                differ += a != b;
            }
        EXPECT_GT(inkTheirs, 100);
        EXPECT_EQ(inkOurs, inkTheirs);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(CidFontTextTest, IdeographsThatAreAlsoRadicalsSurviveTheTextEncoding) {
    // Through the text encoding (GBK) and back: a radical of the U+2Fxx
    // block has no GBK code, the ideograph has.
    UnicodeMapRef gbk = params_->textUnicodeMap();
    ASSERT_TRUE(gbk);
    const std::string text = pageText(test::textFixtures() / "cjk-gb1.pdf", 1, gbk.get());
    GString utf16;
    gbk->decodeToUTF16BE(text.data(), static_cast<int>(text.size()), &utf16);
    const std::string expected("\x4E\x00\x4E\xBA\x59\x27\x65\xE5\x67\x08\x65\x87", 12);
    EXPECT_NE(bytesOf(utf16).find(expected), std::string::npos);
}

}  // namespace
}  // namespace quillon
