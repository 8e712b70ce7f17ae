// Documents built from business templates on the offscreen platform: the
// templates served by the test document server on 127.0.0.1 (made by
// tests/fixtures/make_template_fixtures.py), fetched into the private data
// folder, filled and saved; every result checked with qpdf and the poppler
// tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/GWideString.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/PDFDoc.h"
#include "platform/Folders.h"
#include "server/DocServer.h"
#include "support/Oracles.h"
#include "ui/MainWindowFixture.h"
#include "ui/window/TemplateJob.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::u8;

// Letters no other text of the templates has, one per digit: a business
// word is a number written in them, so the text of a page can be told from
// the rest, even where a line break cut a word.
constexpr char kDigitLetters[] = "bfhjkqvwzZ";

// Words 1..n: the order of the saved text shows.
std::string words(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) {
        if (!out.empty()) out += ' ';
        for (const char digit : std::to_string(i)) out += kDigitLetters[digit - '0'];
    }
    return out;
}

struct Field {
    std::string name, value;
};
struct Source {
    std::string id, name, hash, url;
};

// The job text a host sends.
std::u16string job(const std::vector<Field>& fields, const std::vector<Source>& templates) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Job>\n <Fields>\n";
    for (const Field& f : fields)
        xml += "  <Field name=\"" + f.name + "\" value=\"" + f.value + "\"/>\n";
    xml += " </Fields>\n <Templates>\n";
    for (const Source& t : templates)
        xml += "  <Template id=\"" + t.id + "\" name=\"" + t.name + "\" HASH=\"" + t.hash +
               "\" URL=\"" + t.url + "\"/>\n";
    xml += " </Templates>\n</Job>\n";
    return ResUtf8ToWide(xml);
}

std::vector<Field> fields(const std::string& text, const std::string& customer = "Li Lei") {
    return {{"BusinessId", "B-2026-0042"}, {"BusinessDate", "2026-12-16 10:00:00"},
            {"Mobile", "13800000000"},     {"CustomerName", customer},
            {"BusinessText", text},        {"SignWidth", "90"},
            {"SignHeight", "40"},          {"OptCode", "OP7"}};
}

class TfrmMainTemplatesTest : public test::MainWindowFixture {
  protected:
    TfrmMainTemplatesTest() : MainWindowFixture(700, 500) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        served_ = dir_ / "served";
        const test::CommandResult made = test::runCommand(
            {"python3", (test::sourceDir() / "tests/fixtures/make_template_fixtures.py").string(),
             served_.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        server_ = std::make_unique<test::DocServer>(std::vector<std::string>{"--files", served_});
        ASSERT_TRUE(server_->running());
    }

    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + "/templates/" + name;
    }
    Source contract(const std::string& hash = "v1") const {
        return {"contract", "contract.pdf", hash, url("contract.pdf")};
    }
    Source terms() const { return {"terms", "terms.pdf", "t1", url("terms.pdf")}; }
    // How often the server was asked for the file.
    int fetches(const std::string& name) const {
        const std::string log = server_->log();
        const std::string line = "get /templates/" + name + " 200";
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
    PDFDoc* doc() { return window_.GetDocument(); }
    // The open document saved and checked by qpdf.
    fs::path saved(const char* name) {
        const fs::path out = dir_ / name;
        EXPECT_TRUE(window_.SaveFile(ResUtf8ToWide(out.string()), u""));
        const test::CommandResult check = test::qpdfCheck(out);
        EXPECT_EQ(check.exitCode, 0) << check.out;
        return out;
    }
    // The words of one page of file, in pdftotext's order.
    static std::vector<std::string> pageWords(const fs::path& file, int page) {
        std::vector<std::string> out;
        for (const test::BoxedWord& w : test::pdftotextWords(file, page).words)
            out.push_back(w.text);
        return out;
    }

    fs::path served_;
    std::unique_ptr<test::DocServer> server_;
};

// The words of a page joined, without the spaces a line break may put
// inside a word.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += w;
    return out;
}

// The business text of a page's words, joined.
std::string wordRun(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        if (w.find_first_not_of(kDigitLetters) == std::string::npos) out += w;
    return out;
}

std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The annotation of the first widget of a field of the open document.
Annot* widgetOf(PDFDoc* doc, const char16_t* name) {
    const GWideString wide(name);
    FormField* field = doc->getCatalog()->getForm()->findFieldByName(&wide);
    return field && field->getNumWidgets() > 0 ? field->getWidget(0)->getAnnot() : nullptr;
}

TEST_F(TfrmMainTemplatesTest, BuildsTheDocumentFromTwoTemplatesAndFillsItsFields) {
    // 240 words need Content0 and the content page: 2 + 2 pages.
    ASSERT_EQ(window_.ImportTemplate(job(fields(words(1, 240)), {contract(), terms()})), 1)
        << window_.GetLastTemplateError();
    ASSERT_NE(doc(), nullptr);
    EXPECT_EQ(doc()->getNumPages(), 4);
    EXPECT_EQ(window_.GetPageCount(), 4);
    // A new document, not the cached template: nothing to save in place.
    EXPECT_EQ(window_.GetLocalFileName(), u"");

    // The form is static now: its fields stay in the file under "Form".
    Object* root = doc()->getCatalog()->getDict();
    EXPECT_TRUE(root->dictGet("AcroForm")->isNull());
    EXPECT_TRUE(root->dictGet("Form")->isDict());
    Annot* signature2 = widgetOf(doc(), u"Signature2");
    ASSERT_NE(signature2, nullptr);
    double x1, y1, x2, y2;
    signature2->getRect(&x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(x2 - x1, 90);
    EXPECT_DOUBLE_EQ(y2 - y1, 40);
    EXPECT_STREQ(signature2->getSubtype(), "HandWriter");
    for (const char16_t* name : {u"Year", u"BillNo", u"Content0", u"Content", u"Accessory",
                                 u"Caption1", u"Signature1", u"Caption2"}) {
        Annot* annot = widgetOf(doc(), name);
        ASSERT_NE(annot, nullptr);
        EXPECT_STREQ(annot->getSubtype(), "WContent") << u8(name);
    }

    const fs::path out = saved("built.pdf");
    const std::string catalog = test::qpdfShowObject(out, 1).out;
    EXPECT_NE(catalog.find("/Form"), std::string::npos) << catalog;
    EXPECT_EQ(catalog.find("/AcroForm"), std::string::npos) << catalog;
    const std::string page1 = joined(pageWords(out, 1));
    for (const char* value : {"2026", "12", "16", "B-2026-0042", "13800000000", "LiLei"})
        EXPECT_NE(page1.find(value), std::string::npos) << value << " in " << page1;
    // The text runs on from page 1 to page 2, each word once, in order.
    EXPECT_EQ(wordRun(pageWords(out, 1)) + wordRun(pageWords(out, 2)),
              withoutSpaces(words(1, 240)));
    EXPECT_EQ(joined(pageWords(out, 3)), "Termspage3");
    EXPECT_EQ(joined(pageWords(out, 4)), "Termspage4");
}

TEST_F(TfrmMainTemplatesTest, FetchesATemplateOnlyWhenItsVersionChanged) {
    const fs::path ini = fs::u8path(TfrmMain::TemplateFolder()) / TemplateHashCache::kFileName;
    struct Step {
        const char* hash;
        bool removeLocal;
        int fetchesAfter;
    } const steps[] = {
        {"v1", false, 1},  // first use
        {"v1", false, 1},  // current: not fetched again
        {"v2", false, 2},  // a new version
        {"v2", true, 3},   // the file gone from the folder
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.hash) + (step.removeLocal ? " removed" : ""));
        if (step.removeLocal) fs::remove(fs::u8path(TfrmMain::TemplateFolder()) / "contract.pdf");
        ASSERT_EQ(window_.ImportTemplate(job(fields(words(1, 10)), {contract(step.hash)})), 1);
        EXPECT_EQ(fetches("contract.pdf"), step.fetchesAfter);
        const std::string kept = test::readFile(ini);
        EXPECT_NE(kept.find(std::string("contract=") + step.hash + "\r\n"), std::string::npos)
            << kept;
    }
}

TEST_F(TfrmMainTemplatesTest, AFaultyJobGivesZeroAndOpensNothing) {
    const std::string outside = (fs::u8path(TfrmMain::TemplateFolder()) / "..").string();
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::vector<Source> templates;
        int error;
        bool fetched;
    } const cases[] = {
        {"empty customer", fields("text", ""), {contract()}, templateJobEmptyRequired, false},
        {"date not a date",
         {{"BusinessId", "B"}, {"BusinessDate", "someday"}, {"Mobile", "1"}, {"CustomerName", "C"}},
         {contract()},
         templateJobBadValue,
         false},
        {"name leaves the folder",
         fields("text"),
         {{"escape", "../escaped.pdf", "v1", url("contract.pdf")}},
         templateJobNoList,
         false},
        {"id the version file cannot hold",
         fields("text"),
         {{"a=b", "contract.pdf", "v1", url("contract.pdf")}},
         templateJobNoList,
         false},
        {"not on the server",
         fields("text"),
         {{"gone", "gone.pdf", "v1", url("gone.pdf")}},
         templateJobNoList,
         false},
        {"a second template missing",
         fields("text"),
         {contract(), {"gone", "gone.pdf", "v1", url("gone.pdf")}},
         templateJobNoList,
         true},
        {"no template element", fields("text"), {}, templateJobNoList, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = fetches("contract.pdf");
        EXPECT_EQ(window_.ImportTemplate(job(c.fields, c.templates)), 0);
        EXPECT_EQ(window_.GetLastTemplateError(), c.error);
        EXPECT_EQ(doc(), nullptr);
        EXPECT_EQ(fetches("contract.pdf") > before, c.fetched);
        EXPECT_FALSE(fs::exists(fs::u8path(outside) / "escaped.pdf"));
    }
    EXPECT_EQ(window_.ImportTemplate(u"<Job><Fields>"), 0);
    EXPECT_EQ(window_.GetLastTemplateError(), templateJobNotXml);
}

TEST_F(TfrmMainTemplatesTest, TheTextTakesAsManyPagesAsItNeeds) {
    struct Case {
        int words;
        int pages;
        int textPages;          // the pages that hold business text
        const char* blockPage;  // the page "OP7" (Signature1) is on
    } const cases[] = {
        // Fits into Content0 with room for the block: the content page goes.
        {20, 1, 1, "1"},
        // Content0 and the template's content page.
        {240, 2, 2, "2"},
        // Content0 and a continuation page, with no room left under the
        // text there: the block starts the template's content page.
        {300, 3, 2, "3"},
        // Content0, a continuation page and the template's content page.
        {420, 3, 3, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        ASSERT_EQ(window_.ImportTemplate(job(fields(words(1, c.words)), {contract()})), 1);
        ASSERT_EQ(doc()->getNumPages(), c.pages);
        const fs::path out = saved("flowed.pdf");
        std::string text;
        for (int p = 1; p <= c.pages; ++p) {
            const std::vector<std::string> w = pageWords(out, p);
            if (joined(w).find("OP7") != std::string::npos) {
                EXPECT_EQ(std::to_string(p), c.blockPage);
            }
            text += wordRun(w);
            EXPECT_EQ(wordRun(w).empty(), p > c.textPages) << "page " << p;
        }
        EXPECT_EQ(text, withoutSpaces(words(1, c.words)));
        if (c.textPages == 3) {
            // The continuation widget is a field of its own, on page 2.
            Annot* part1 = widgetOf(doc(), u"Content1");
            ASSERT_NE(part1, nullptr);
            EXPECT_EQ(part1->getPageNum(), 2);
            EXPECT_STREQ(part1->getSubtype(), "WContent");
            EXPECT_EQ(widgetOf(doc(), u"Content")->getPageNum(), 3);
        }
    }
}

TEST_F(TfrmMainTemplatesTest, SeparatorsBecomeLineBreaksAndRules) {
    // "§" breaks the line, "@_@" draws a dashed rule, and the block under
    // the text is set off by a solid one.
    const std::string a = words(1, 1), b = words(2, 2), c = words(3, 3);
    ASSERT_EQ(window_.ImportTemplate(job(fields(a + "\u00A7" + b + "@_@" + c), {contract()})), 1);
    const fs::path out = saved("separated.pdf");
    const test::PdftotextWords found = test::pdftotextWords(out, 1);
    std::vector<double> tops;
    for (const std::string* w : {&a, &b, &c})
        for (const test::BoxedWord& bw : found.words)
            if (bw.text == *w) tops.push_back(bw.yMin);
    ASSERT_EQ(tops.size(), 3u) << found.run.out;
    EXPECT_LT(tops[0], tops[1]);
    EXPECT_LT(tops[1], tops[2]);

    // The rows of Content0 (x 20..280, y 150..300 from the bottom of a 400
    // point page) at 2 pixels a point: a dashed rule is a row of short dark
    // runs, the solid one a row dark across the field.
    const test::PpmImage page = test::pdftoppmPage(out, 1, 144);
    ASSERT_EQ(page.width, 600);
    int dashedRow = -1, solidRow = -1;
    for (int y = 200; y < 500; ++y) {
        int run = 0, longest = 0, dark = 0, starts = 0;
        for (int x = 44; x < 556; ++x) {
            const unsigned char red = static_cast<unsigned char>(page.pixels[3 * (y * 600 + x)]);
            const bool isDark = red < 128;
            if (isDark && run == 0) ++starts;
            run = isDark ? run + 1 : 0;
            longest = std::max(longest, run);
            dark += isDark;
        }
        if (solidRow < 0 && longest > 400) solidRow = y;
        if (dashedRow < 0 && starts > 40 && longest <= 8) dashedRow = y;
    }
    ASSERT_GE(dashedRow, 0);
    ASSERT_GE(solidRow, 0);
    // In the order of the text: b, the dashed rule, c, the solid rule.
    EXPECT_LT(tops[1] * 2, dashedRow);
    EXPECT_LT(dashedRow, tops[2] * 2);
    EXPECT_LT(tops[2] * 2, solidRow);
}

TEST_F(TfrmMainTemplatesTest, AFieldTooLowForOneLineEndsTheFlowWithZero) {
    Source narrow{"narrow", "narrow.pdf", "n1", url("narrow.pdf")};
    EXPECT_EQ(window_.ImportTemplate(job(fields(words(1, 50)), {narrow})), 0);
    EXPECT_EQ(window_.GetLastTemplateError(), templateJobFieldNotSet);
    // What was done stays: the template open, with no page added.
    ASSERT_NE(doc(), nullptr);
    EXPECT_EQ(doc()->getNumPages(), 2);
}

}  // namespace
}  // namespace quillon
