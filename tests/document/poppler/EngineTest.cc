// The engine draws, reads and links our pages: page trees that the PDF
// library alone reads differently, annotations, an encrypted document opened
// at the password prompt, and what opening reports to the viewer.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/SecurityHandler.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "document/PrintOptions.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/TextPage.h"
#include "document/poppler/UnicodeMap.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RecordingViewer.h"
#include "support/RenderFixtures.h"
#include "support/RenderedPixels.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::oracleRgb;
using test::pixelAt;
using test::toRgb;

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The words of one of our pages, through its text layout.
std::vector<std::string> pageWords(PdfDocEngine& engine, int page) {
    GlobalParamsRef params;
    UnicodeMapRef utf8 = params->unicodeMapFor("UTF-8");
    std::shared_ptr<TextPage> tp = textPageFor(engine.getDoc()->getPage(page));
    if (!utf8 || !tp) return {"(no text page)"};
    GString text;
    tp->appendAllText(&text, utf8.get());
    return words(bytesOf(text));
}

// Each file's page tree is a broken one that readers disagree on (see
// tests/fixtures/make_page_tree_fixtures.py; a leaf without /Type is a page
// for us as for the library); each of our pages must
// look and read like the clean file of its word, and have its links.
TEST(EngineTest, BrokenPageTreesShowOurPages) {
    const fs::path& dir = test::pageTreeFixtures();
    if (dir.empty()) GTEST_SKIP() << "fixtures could not be made";
    struct Case {
        const char* file;
        std::vector<std::string> ourPages;
        // A page where the library alone disagrees, and what pdftotext finds
        // there ("" when it refuses the page).
        int page;
        const char* libraryAlone;
    };
    const Case cases[] = {
        {"tree-repeated-kid.pdf", {"AAA", "BBB"}, 2, "AAA"},
        {"tree-untyped-node.pdf", {"AAA", "BBB"}, 1, "AAA"},
        {"tree-count-too-small.pdf", {"AAA", "BBB", "CCC"}, 2, ""},
        {"tree-count-too-large.pdf", {"AAA", "BBB"}, 1, ""},
    };
    // What each clean page looks like and says, as the oracles see it.
    std::map<std::string, test::Rgb> looks;
    std::map<std::string, std::vector<std::string>> says;
    for (const std::string word : {"AAA", "BBB", "CCC"}) {
        const fs::path clean = dir / ("page-" + word + ".pdf");
        looks[word] = oracleRgb(clean, 1, 72);
        says[word] = words(test::pdftotext(clean).out);
        ASSERT_EQ(says[word], std::vector<std::string>{word});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path pdf = dir / c.file;
        const test::CommandResult alone =
            test::pdftotext(pdf, {"-f", std::to_string(c.page), "-l", std::to_string(c.page)});
        EXPECT_EQ(words(alone.out), words(c.libraryAlone));

        std::unique_ptr<PdfDocEngine> engine = test::loadEngine(pdf);
        ASSERT_TRUE(engine);
        ASSERT_EQ(engine->getPageCount(), static_cast<int>(c.ourPages.size()));
        for (int p = 1; p <= engine->getPageCount(); ++p) {
            const std::string& word = c.ourPages[static_cast<size_t>(p - 1)];
            SCOPED_TRACE("page " + std::to_string(p) + " " + word);
            std::unique_ptr<RenderedBitmap> bmp(
                engine->renderBitmap(p, 100, 0, nullptr, nullptr, nullptr));
            ASSERT_TRUE(bmp);
            const test::Rgb ours = toRgb(*bmp);
            EXPECT_EQ(ours.width, looks[word].width);
            EXPECT_TRUE(ours.pixels == looks[word].pixels);
            EXPECT_EQ(pageWords(*engine, p), says[word]);
            EXPECT_EQ(engine->getLinkCount(p), word == "BBB" ? 1 : 0);
            if (word == "BBB") {
                EXPECT_STREQ(engine->getLinkType(p, 0), "linkActionUri");
            }
        }
        // The tool reads the same pages: the whole document's text is our
        // pages' in our order.
        const test::CommandResult all = test::runCommand({test::toolPath(), "text", pdf.string()});
        EXPECT_EQ(words(all.out), c.ourPages);
    }
}

// A page with square annotations drawn from their appearance stream:
// printable, not printable, hidden, and a printable one without an
// appearance (the library makes it from its colours).
std::string annotatedPdf() {
    const std::string green = "0 1 0 rg 0 0 100 100 re f";
    auto appearance = [&](const std::string& flags, const std::string& rect) {
        return "<< /Type /Annot /Subtype /Square /Rect [" + rect + "]" + flags +
               " /AP << /N 8 0 R >> >>";
    };
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] "
        ">>",
        appearance(" /F 4", "50 50 150 150"),   // 4: printed
        appearance("", "250 50 350 150"),       // 5: on screen only
        appearance(" /F 6", "50 250 150 350"),  // 6: hidden
        "<< /Type /Annot /Subtype /Square /Rect [250 250 350 350] /F 4 /C [1 0 0] /IC [0 0 1] "
        "/Border [0 0 4] >>",  // 7: no appearance
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length " +
            std::to_string(green.size()) + " >>\nstream\n" + green + "\nendstream",  // 8
    });
}

TEST(EngineTest, AnnotationsAreDrawnFromTheirAppearancesAndPrintsOnlyPrintable) {
    test::TempDir dir;
    const fs::path pdf = dir / "annots.pdf";
    test::writeFile(pdf, annotatedPdf());
    std::unique_ptr<PdfDocEngine> engine = test::loadEngine(pdf);
    ASSERT_TRUE(engine);
    std::unique_ptr<RenderedBitmap> screen(
        engine->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(screen);
    // Points in the middle of each annotation, rows counted from the top.
    struct Spot {
        int x, y;
        uint32_t screen, print;
    };
    const Spot spots[] = {
        {100, 300, 0x00FF00, 0x00FF00},  // printed
        {300, 300, 0x00FF00, 0xFFFFFF},  // on screen only
        {100, 100, 0xFFFFFF, 0xFFFFFF},  // hidden
        {300, 100, 0x0000FF, 0x0000FF},  // no appearance: its interior colour
    };
    const PrintOptions print;  // the print job's defaults: printing, filtered
    std::unique_ptr<RenderedBitmap> printed(
        engine->renderBitmap(1, 100, 0, nullptr, nullptr, &print));
    ASSERT_TRUE(printed);
    for (const Spot& s : spots) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        EXPECT_EQ(pixelAt(*screen, s.x, s.y), s.screen);
        EXPECT_EQ(pixelAt(*printed, s.x, s.y), s.print);
    }
    // A print job whose filter asks for the screen's annotations gets them.
    const PrintOptions asScreen{0, 1, 1};
    std::unique_ptr<RenderedBitmap> unfiltered(
        engine->renderBitmap(1, 100, 0, nullptr, nullptr, &asScreen));
    ASSERT_TRUE(unfiltered);
    EXPECT_TRUE(toRgb(*unfiltered).pixels == toRgb(*screen).pixels);
}

// An encrypted copy of the rendering fixture, its passwords typed at the
// prompt: what opened our document opens the library's too.
TEST(EngineTest, APasswordTypedAtThePromptOpensTheLibrarysDocument) {
    if (test::renderFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    test::TempDir dir;
    const fs::path plain = test::renderFixtures() / "text.pdf";
    const fs::path pdf = dir / "encrypted.pdf";
    for (const char* method : {"--use-aes=y", "--use-aes=n"}) {
        const auto made = test::qpdfEncrypt(plain, pdf, {"user", "owner", "128", method});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const test::Rgb theirs = oracleRgb(pdf, 1, 72, {"-hide-annotations", "-upw", "user"});
        const auto theirText = test::pdftotext(pdf, {"-f", "1", "-l", "1", "-upw", "user"});
        for (const char* typed : {"user", "owner"}) {
            SCOPED_TRACE(std::string(method) + " typed " + typed);
            int prompts = 0;
            SecurityHandler::setAuthPrompt([&](const char*) -> StandardAuthData* {
                ++prompts;
                const GString pw(typed);
                return new StandardAuthData(&pw, &pw);
            });
            std::unique_ptr<PdfDocEngine> engine = test::loadEngine(pdf);
            SecurityHandler::setAuthPrompt(nullptr);
            ASSERT_TRUE(engine);
            EXPECT_EQ(prompts, 1);
            std::unique_ptr<RenderedBitmap> bmp(
                engine->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
            ASSERT_TRUE(bmp);
            EXPECT_TRUE(toRgb(*bmp).pixels == theirs.pixels);
            EXPECT_EQ(pageWords(*engine, 1), words(theirText.out));
        }
    }
    // The tool asks on standard input.
    const test::CommandResult tool =
        test::runCommand({test::toolPath(), "text", pdf.string(), "1"}, "owner\n");
    EXPECT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_EQ(words(tool.out),
              words(test::pdftotext(pdf, {"-f", "1", "-l", "1", "-upw", "user"}).out));
    EXPECT_EQ(test::runCommand(
                  {test::toolPath(), "render", pdf.string(), "1", "10", (dir / "p.png").string()},
                  "wrong\n")
                  .exitCode,
              1);
}

// Opening reports its progress and errors to the viewer the engine was
// given, exactly as the document does by itself.
TEST(EngineTest, OpeningReportsToTheViewer) {
    if (test::renderFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    test::TempDir dir;
    const fs::path good = test::renderFixtures() / "text.pdf";
    const fs::path empty = dir / "empty.pdf";
    test::writeFile(empty, "");
    for (const fs::path& pdf : {good, empty, dir / "missing.pdf"}) {
        SCOPED_TRACE(pdf.filename().string());
        test::RecordingViewer byItself;
        std::unique_ptr<PDFDoc> doc = test::openPdfDoc(pdf, &byItself);
        test::RecordingViewer viewer;
        PdfDocEngine engine(&viewer, startEngine());
        const std::string path = pdf.string();
        const std::u16string name(path.begin(), path.end());
        EXPECT_EQ(engine.load(name.c_str(), nullptr, nullptr), doc->isOk());
        ASSERT_FALSE(viewer.calls.empty());
        EXPECT_EQ(viewer.calls, byItself.calls);
        EXPECT_EQ(viewer.calls.back(), "ShowProgress " + std::to_string(kTextOk) + " 0 0 0");
        ASSERT_TRUE(engine.getDoc());
        EXPECT_EQ(engine.getDoc()->getErrorCode(), doc->getErrorCode());
        EXPECT_EQ(engine.getDoc()->getViewer(), &viewer);
    }
}

}  // namespace
}  // namespace quillon
