// Text outside the Chinese text encodings (Arabic, Thai) through the whole
// text path: the tool's text, the copied text of a selection and the search,
// against pdftotext and the library's own text; and the text layouts a
// document keeps, bounded, next to a search that keeps none.

#include <gtest/gtest.h>

// clang-format off
#include <TextOutputDev.h>
#include <goo/GooString.h>
// clang-format on

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/GString.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "document/TextSearch.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/TextPage.h"
#include "support/ManyPages.h"
#include "support/Oracles.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"
#include "support/TextFixtures.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The words of the fixture's lines (see make_text_fixtures.py).
const std::string kArabicWord = "\u0645\u0631\u062d\u0628\u0627";
const std::string kThaiWord = "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22";
const std::string kThaiLine =
    "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e0a\u0e32\u0e27\u0e42\u0e25\u0e01";

std::u16string utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t u = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k) u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (u >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(u);
        }
        i += static_cast<size_t>(n);
    }
    return out;
}

class ScriptsTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::textFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
        engine_ = test::loadEngine(path_);
        ASSERT_TRUE(engine_);
    }
    PDFDoc* doc() { return engine_->getDoc(); }

    fs::path path_ = test::textFixtures() / "scripts.pdf";
    std::unique_ptr<PdfDocEngine> engine_;
};

TEST_F(ScriptsTextTest, ToolTextIsPdftotextsForEveryScript) {
    for (const char* page : {"", "1", "2", "3"}) {
        SCOPED_TRACE(std::string("page ") + page);
        std::vector<std::string> ours = {test::toolPath(), "text", path_.string()};
        std::vector<std::string> options;
        if (*page) {
            ours.push_back(page);
            options = {"-f", page, "-l", page};
        }
        const test::CommandResult mine = test::runCommand(ours);
        ASSERT_EQ(mine.exitCode, 0) << mine.err;
        const test::CommandResult theirs = test::pdftotext(path_, options);
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
        EXPECT_EQ(test::wordsOf(mine.out), test::wordsOf(theirs.out)) << mine.out;
    }
    const test::CommandResult thai =
        test::runCommand({test::toolPath(), "text", path_.string(), "2"});
    EXPECT_NE(thai.out.find(kThaiLine + "\r\n"), std::string::npos) << thai.out;
    // A rectangle around the Thai line holds just it.
    const test::CommandResult rect = test::runCommand(
        {test::toolPath(), "text", path_.string(), "2", "--rect", "60", "70", "400", "100"});
    ASSERT_EQ(rect.exitCode, 0) << rect.err;
    EXPECT_EQ(test::wordsOf(rect.out), std::vector<std::string>{kThaiLine});
}

// What a selection copies is the library's own text of the same rectangle,
// byte for byte: every character kept, right-to-left runs in reading order
// between direction marks, columns counted in characters.
TEST_F(ScriptsTextTest, CopiedTextIsTheLibrarysText) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        Page* page = doc()->getPage(n);
        ASSERT_TRUE(page);
        std::shared_ptr<TextPage> tp = textPageFor(page);
        ASSERT_TRUE(tp);
        const double w = page->getCropWidth(), h = page->getCropHeight();
        std::vector<TextFragment> frags;
        tp->getFragmentsInRect(&frags, 0, 0, w, h);
        const std::string copied = tp->getFragmentTextUtf8(&frags);
        std::unique_ptr<GooString> theirs(tp->getLibraryPage()->getText(0, 0, w, h, ::eolDOS));
        ASSERT_TRUE(theirs);
        EXPECT_EQ(copied, theirs->toStr());
        EXPECT_FALSE(copied.empty());
    }
}

// One layout serves the host's text in the 8-bit encoding (a Chinese
// character two columns wide) and the clipboard's in Unicode (one column a
// character), in any order, each as if it were the only one.
TEST(LayoutColumnsTest, TheHostsAndTheClipboardsTextTakeTurnsOnOneLayout) {
    if (test::textFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    std::unique_ptr<PdfDocEngine> engine = test::loadEngine(test::textFixtures() / "cjk-gb1.pdf");
    ASSERT_TRUE(engine);
    Page* page = engine->getDoc()->getPage(1);
    std::shared_ptr<TextPage> tp = textPageFor(page);
    ASSERT_TRUE(tp);
    const double w = page->getCropWidth(), h = page->getCropHeight();
    auto hostText = [&] {
        std::unique_ptr<GString> t(tp->getText(0, 0, w, h));
        return test::bytesOf(t.get());
    };
    auto copied = [&] {
        std::vector<TextFragment> frags;
        tp->getFragmentsInRect(&frags, 0, 0, w, h);
        return tp->getFragmentTextUtf8(&frags);
    };
    const std::string host = hostText();
    const std::string clip = copied();
    std::unique_ptr<GooString> theirs(tp->getLibraryPage()->getText(0, 0, w, h, ::eolDOS));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(clip, theirs->toStr());
    EXPECT_EQ(hostText(), host);
    EXPECT_EQ(copied(), clip);
    EXPECT_NE(host, clip);
}

TEST_F(ScriptsTextTest, SearchFindsWordsOfEveryScript) {
    struct Case {
        std::string word;
        std::vector<int> pages;
    } const cases[] = {
        {kThaiWord, {2, 3}},
        {kThaiLine, {2}},
        {kArabicWord, {1, 3}},
        {"LATIN", {3}},
        // Beyond the first plane: a surrogate pair is one character.
        {"\U0001d400\U0001d401", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const std::u16string word = utf16(c.word);
        std::vector<int> found;
        TextSearch(doc(), word, false, true, 1).run([&](const TextSearchHit& hit) {
            found.push_back(hit.page);
            return true;
        });
        EXPECT_EQ(found, c.pages);
        // The view's search, one hit at a time, agrees.
        std::vector<int> stepped;
        int page = 1;
        for (bool first = true;; first = false) {
            DoubleRect r;
            page = doc()->findText(word.c_str(), first, page, false, true, &r, nullptr);
            if (page == 0) break;
            stepped.push_back(page);
        }
        EXPECT_EQ(stepped, c.pages);
        // And so does the tool.
        const test::CommandResult tool =
            test::runCommand({test::toolPath(), "find", path_.string(), c.word});
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        std::vector<int> listed;
        for (const std::string& line : test::wordsOf(tool.out))
            if (line.back() == ':') listed.push_back(std::stoi(line));
        EXPECT_EQ(listed, c.pages) << tool.out;
    }
}

class KeptTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::writeFile(path_, test::notesDocument(kPages));
        engine_ = test::loadEngine(path_);
        ASSERT_TRUE(engine_);
    }
    PDFDoc* doc() { return engine_->getDoc(); }
    size_t kept() { return keptTextPages(doc()->getCatalog()); }

    static constexpr int kPages = 120;
    test::TempDir dir_;
    fs::path path_ = dir_ / "notes.pdf";
    std::unique_ptr<PdfDocEngine> engine_;
};

// Stepping through every page keeps only the layouts used last; a layout
// someone holds (a selection) stays whole after the cache let it go, and the
// page answers with it again, so the selection still belongs to the page.
TEST_F(KeptTextTest, KeptLayoutsStayBoundedAndHeldOnesSurvive) {
    std::shared_ptr<TextPage> held = textPageFor(doc()->getPage(1));
    ASSERT_TRUE(held);
    std::vector<TextFragment> frags;
    held->getFragmentsInRect(&frags, 0, 0, 612, 792);
    const std::string before = held->getFragmentTextUtf8(&frags);
    ASSERT_NE(before.find("Page 1 line 39"), std::string::npos);

    int hits = 0, page = 1;
    for (bool first = true;; first = false) {
        DoubleRect r;
        page = doc()->findText(u"line 39", first, page, false, true, &r, nullptr);
        if (page == 0) break;
        ++hits;
        EXPECT_LE(kept(), kKeptTextPages);
    }
    EXPECT_EQ(hits, kPages);
    EXPECT_EQ(kept(), kKeptTextPages);
    EXPECT_EQ(held->getFragmentTextUtf8(&frags), before);
    EXPECT_EQ(textPageFor(doc()->getPage(1)), held);
    EXPECT_EQ(kept(), kKeptTextPages);
    // A layout nobody holds any more is made anew.
    std::weak_ptr<TextPage> second = textPageFor(doc()->getPage(2));
    for (int i = 3; i <= kPages; ++i) textPageFor(doc()->getPage(i));
    EXPECT_TRUE(second.expired());
    EXPECT_TRUE(textPageFor(doc()->getPage(2)));
}

// A search through the document reads each page once and keeps none of
// them; its hits are those of the view's search, in the same order, in both
// directions.
TEST_F(KeptTextTest, SearchKeepsNoPageAndFindsWhatTheViewFinds) {
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        const int start = forward ? 1 : kPages;
        std::vector<std::tuple<int, double, double>> searched;
        int pagesDone = 0;
        const int count = TextSearch(doc(), u"LINE 3", false, forward, start)
                              .run(
                                  [&](const TextSearchHit& hit) {
                                      searched.emplace_back(hit.page, hit.rect.x, hit.rect.y);
                                      return true;
                                  },
                                  [&](int done, int total) {
                                      EXPECT_EQ(total, kPages);
                                      pagesDone = done;
                                  });
        EXPECT_EQ(pagesDone, kPages);
        // "line 3" and "line 30" to "line 39" on every page.
        EXPECT_EQ(count, 11 * kPages);
        EXPECT_EQ(kept(), 0u);

        std::vector<std::tuple<int, double, double>> stepped;
        int page = start;
        for (bool first = true;; first = false) {
            DoubleRect r;
            page = doc()->findText(u"LINE 3", first, page, false, forward, &r, nullptr);
            if (page == 0) break;
            stepped.emplace_back(page, r.x, r.y);
        }
        EXPECT_EQ(searched, stepped);
        // The view's search kept some; forget them for the other direction.
        engine_ = test::loadEngine(path_);
        ASSERT_TRUE(engine_);
    }
    // Bounded and cancelled searches stop where they are told.
    EXPECT_EQ(TextSearch(doc(), u"line", false, true, 1)
                  .run([](const TextSearchHit&) { return true; }, nullptr, 25),
              25);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(TextSearch(doc(), u"line", false, true, 1)
                  .run([](const TextSearchHit&) { return true; }, nullptr, 1000, &cancel),
              0);
}

}  // namespace
}  // namespace quillon
