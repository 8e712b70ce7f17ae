// The page-editing members as a host calls them, on a real window: what
// each passes on (the argument order of ImportPages, InsertText's truncated
// position, WateMark's yes/no answer), the texts a member needs, and the
// edits read back from the saved file.

#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "ui/canvas/uCanvas.h"

namespace quillon {
namespace {

using test::Arg;
using test::u8;

using test::kUntouched;

class PageMembersTest : public test::ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        pdf_ = dir_.path() / "words.pdf";
        test::writeFile(pdf_, test::wordsPdf(test::threeWordsPages()));
    }
    void open() {
        ASSERT_EQ(host().number(u"WebOpenLocalFile", {ResUtf8ToWide(pdf_.string())}), 1);
    }
    // A method's result, on a result the host set to kUntouched.
    struct Answer {
        VARTYPE vt = VT_EMPTY;
        std::int32_t lVal = 0;
        VARIANT_BOOL boolVal = 0;
    };
    Answer call(const char16_t* name, const std::vector<Arg>& args) {
        Variant r;
        VariantSetInt(&r, kUntouched);
        EXPECT_EQ(host().call(name, args, &r), S_OK) << u8(name);
        return {r.vt, r.vt == VT_I4 ? r.lVal : 0, r.vt == VT_BOOL ? r.boolVal : VARIANT_BOOL(0)};
    }
    std::filesystem::path save(const char* name) {
        const std::filesystem::path out = dir_.path() / name;
        EXPECT_EQ(host().number(u"WebSaveLocalFile", {ResUtf8ToWide(out.string())}), 1);
        return out;
    }
    std::filesystem::path pdf_;
};

TEST_F(PageMembersTest, WithoutADocumentOrANeededTextNothingHappens) {
    // Without a document: each answers its failure.
    for (const auto& [name, args] : std::vector<std::pair<const char16_t*, std::vector<Arg>>>{
             {u"DeletePages", {1, 1}},
             {u"InsertText", {1, 10.0, 10.0, u"x", 12}},
             {u"EnablePages", {u"1", 0, u"x"}},
             {u"GrayDocument", {u""}},
             {u"ImportFieldValue", {u"Name", u"x"}}}) {
        const Answer r = call(name, args);
        EXPECT_EQ(r.vt, VT_I4) << u8(name);
        EXPECT_EQ(r.lVal, 0) << u8(name);
    }
    open();
    // A needed text that is empty or null: the result stays as passed.
    for (const auto& [name, args] : std::vector<std::pair<const char16_t*, std::vector<Arg>>>{
             {u"ImportPages", {u"", 1, 0, 1}},
             {u"ImportPages", {Arg::nullText(), 1, 0, 1}},
             {u"ImportFieldValue", {u"Name", Arg::nullText()}},
             {u"ImportImagePage", {u"", 100, 0}},
             {u"ImportTemplate", {Arg::nullText()}}}) {
        const Answer r = call(name, args);
        EXPECT_EQ(r.vt, VT_I4) << u8(name);
        EXPECT_EQ(r.lVal, kUntouched) << u8(name);
    }
    EXPECT_EQ(window()->GetPageCount(), 3);
}

TEST_F(PageMembersTest, EditsReachThePagesInTheOrderTheHostGives) {
    open();
    // Start 2, Trail 0, Place 1: pages 2 and 3 of the file before page 1.
    EXPECT_EQ(call(u"ImportPages", {ResUtf8ToWide(pdf_.string()), 2, 0, 1}).lVal, 2);
    EXPECT_EQ(call(u"ImportPages", {ResUtf8ToWide(pdf_.string()), 9, 0, 1}).lVal, -1);
    EXPECT_EQ(window()->GetPageCount(), 5);
    EXPECT_EQ(call(u"DeletePages", {5, 0}).lVal, 1);
    EXPECT_EQ(window()->GetPageCount(), 4);

    const Answer marked = call(u"WateMark", {1, 4, u"Draft", 50, 30, 0, Arg::boolean(false)});
    EXPECT_EQ(marked.vt, VT_BOOL);
    EXPECT_EQ(marked.boolVal, 1);
    // The position is cut to whole points.
    EXPECT_EQ(call(u"InsertText", {2, 100.9, 200.7, u"Noted", 12}).lVal, 1);
    const Answer none = call(u"InsertImage", {1, 10.0, 10.0, 20.0, 20.0, u"/no/such/picture.png"});
    EXPECT_EQ(none.lVal, 0);

    const std::filesystem::path out = save("edited.pdf");
    EXPECT_EQ(test::qpdfCheck(out).exitCode, 0);
    EXPECT_EQ(test::pdfinfoField(out, "Pages"), "4");
    const std::string first = test::pdftotext(out, {"-f", "1", "-l", "1"}).out;
    EXPECT_NE(first.find("zeta"), std::string::npos) << first;
    EXPECT_NE(first.find("Draft"), std::string::npos) << first;
    bool found = false;
    for (const test::BoxedWord& w : test::pdftotextWords(out, 2).words) {
        if (w.text != "Noted") continue;
        found = true;
        EXPECT_NEAR(w.xMin, 100, 1);
    }
    EXPECT_TRUE(found);
}

TEST_F(PageMembersTest, PagesHiddenFromViewAndFieldsUnknown) {
    open();
    EXPECT_EQ(call(u"EnablePages", {u"1-2", 0, u"Hidden"}).lVal, 1);
    PDFDoc* doc = window()->GetDocument();
    EXPECT_FALSE(doc->getPage(1)->isReadable());
    EXPECT_FALSE(doc->getPage(2)->isReadable());
    EXPECT_TRUE(doc->getPage(3)->isReadable());
    EXPECT_EQ(call(u"EnablePages", {u"1-3", 1, u""}).lVal, 1);
    EXPECT_TRUE(doc->getPage(1)->isReadable());
    EXPECT_EQ(call(u"ImportFieldValue", {u"Nothing", u"x"}).lVal, 0);
    EXPECT_EQ(host().text(u"ExportFieldValue", {u"Nothing"}), u"");
    EXPECT_EQ(call(u"GrayDocument", {Arg::nullText()}).lVal, 1);
}

}  // namespace
}  // namespace quillon
