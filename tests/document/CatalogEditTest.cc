// The page-tree edits: import, delete, insert (copied and blank) and image
// pages, checked in our page list and, after an incremental save, by qpdf and
// pdfinfo; hostile trees end with a code and leave the document as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/LinkDest.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The page widths in page order, and every page's number against its place.
std::vector<int> widthsOf(const Catalog* c) {
    // The fixtures give every page a different media width, so this vector of widths, truncated to
    // int, tells which page sits at each place in the list.
    std::vector<int> w;
    for (int n = 1; n <= c->getNumPages(); ++n) {
        // Every page's own number must match its place, so each call also checks the renumbering
        // after an edit.
        EXPECT_EQ(c->getPage(n)->getNum(), n);
        w.push_back(static_cast<int>(c->getPage(n)->getMediaWidth()));
    }
    return w;
}

// The objects an incremental update wrote after the original bytes.
std::vector<int> writtenObjects(const fs::path& file, const std::string& original) {
    // An incremental update appends to the original bytes, so only the tail after them is
    // searched; the file must start with those bytes, and substr throws std::out_of_range if it is
    // shorter.
    const std::string bytes = test::readFile(file);
    std::vector<int> nums;
    for (const auto& h : test::findObjectHeaders(bytes.substr(original.size())))
        nums.push_back(h.num);
    return nums;
}

TEST(CatalogEditTest, ImportPlacesPagesRenumbersAndSavesIncrementally) {
    // position is where the pages go, first and last the source range, widths the expected page
    // list and inserted the count importPages returns.
    struct Case {
        int position, first, last;
        std::vector<int> widths;
        int inserted;
    };
    // Traced cases: position 3 puts 201 and 202 before the old page 3. Position 0 puts 203 first.
    // Position 99 appends, with the range 2..9 cut to the source's three pages, so 2 are inserted.
    // A range starting at 4 is past the source, so 0 are inserted.
    const Case cases[] = {
        {3, 1, 2, {101, 102, 201, 202, 103, 104, 105}, 2},
        {0, 3, 3, {203, 101, 102, 103, 104, 105}, 1},
        {99, 2, 9, {101, 102, 103, 104, 105, 202, 203}, 2},
        {2, 4, 9, {101, 102, 103, 104, 105}, 0},
    };
    // Each case opens fresh documents, so edits never pile up from one case to the next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.position);
        auto d = test::openEdited(test::flatPdf({101, 102, 103, 104, 105}));
        auto src = test::openEdited(test::flatPdf({201, 202, 203}), "src.pdf");
        EXPECT_EQ(d->catalog()->importPages(src->catalog(), k.position, k.first, k.last),
                  k.inserted);
        EXPECT_EQ(widthsOf(d->catalog()), k.widths);
        const fs::path out = d->save("out.pdf");
        // checkSaved returns the widths read back from the saved file, so the saved page order
        // must match the one in memory.
        EXPECT_EQ(test::checkSaved(out, d->original), k.widths);
    }
}

TEST(CatalogEditTest, ImportKeepsInheritedAttributesAndSkipsKnownPages) {
    // The source's pages take their size and resources from their Pages node.
    const std::string src = test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 333 444] /Rotate 90 "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
    auto d = test::openEdited(test::flatPdf({101}));
    auto s = test::openEdited(src, "src.pdf");
    // Both source pages go in at position 2 of a one-page document.
    ASSERT_EQ(d->catalog()->importPages(s->catalog(), 2, 1, 2), 2);
    Page* p = d->catalog()->getPage(2);
    // Width, rotation and font come only from the source's Pages node, so the imported page must
    // carry them itself.
    EXPECT_EQ(p->getMediaWidth(), 333);
    EXPECT_EQ(p->getRotate(), 90);
    EXPECT_TRUE(p->getResourceDict()->dictGet("Font")->dictGet("F1")->isDict());
    // The same pages again: their IDs are in the document now.
    EXPECT_EQ(d->catalog()->importPages(s->catalog(), 1, 1, 2), 0);
    // Page 1 plus the two imported pages; the refused second import added none.
    EXPECT_EQ(d->catalog()->getNumPages(), 3);
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{101, 333, 333}));
    // pdfinfo reads page 2 of the saved file and must report the inherited rotation of 90.
    const test::PdfinfoPages seen = test::pdfinfoPages(out, 2, 2);
    EXPECT_EQ(seen.line(2, "rot"), "90");
}

TEST(CatalogEditTest, ImportFromAStraddleSealedSourceGivesNothing) {
    auto d = test::openEdited(test::flatPdf({101}));
    auto s = test::openEdited(test::flatPdf({201}, {}, "/Straddle 1"), "src.pdf");
    EXPECT_EQ(d->catalog()->importPages(s->catalog(), 1, 1, 1), 0);
    EXPECT_EQ(d->catalog()->getNumPages(), 1);
    // The refusal must leave the document unmodified, not only its page count.
    EXPECT_EQ(d->doc->getModCount(), 0);
}

// The seal's subtype is lowercase here, so finding the sealed page does not depend on case.
TEST(CatalogEditTest, DeleteKeepsSealedPagesAndTheLastPage) {
    const std::string seal =
        "/Annots [<< /Type /Annot /Subtype /tarnwell:addseal /Rect [0 0 1 1] >>]";
    struct Case {
        std::vector<std::string> extra;
        int first, last;
        int deleted;
        std::vector<int> widths;
    };
    // Deleting 1..5 removes four pages and keeps 101, because one page must remain. With a seal on
    // page 3, that page (103) is kept instead. 4..99 is cut to 4..5, and 0..0 deletes nothing.
    const Case cases[] = {
        {{}, 1, 5, 4, {101}},
        {{"", "", seal}, 1, 5, 4, {103}},
        {{}, 2, 3, 2, {101, 104, 105}},
        {{}, 4, 99, 2, {101, 102, 103}},
        {{}, 0, 0, 0, {101, 102, 103, 104, 105}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + "-" + std::to_string(k.last));
        auto d = test::openEdited(test::flatPdf({101, 102, 103, 104, 105}, k.extra));
        EXPECT_EQ(d->catalog()->deletePages(k.first, k.last), k.deleted);
        EXPECT_EQ(widthsOf(d->catalog()), k.widths);
        // Nothing was deleted, so there is no update to save or check.
        if (k.deleted == 0) continue;
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), k.widths);
        // Of the document's objects only the Pages node changed (a new
        // information dictionary holds the modification date).
        for (int num : writtenObjects(out, d->original)) EXPECT_TRUE(num == 2 || num > 7) << num;
        EXPECT_EQ(test::rewrittenOriginals(out, d->original), std::vector<int>{2});
    }
}

TEST(CatalogEditTest, EditsInANestedTreeKeepEveryCountRight) {
    // Root 2 holds node 3 (pages 4, 5) and page 6; pdfinfo counts from the
    // root's Count, so every node above an edit must follow it.
    const std::string bytes = test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 104 300] >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 105 300] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 106 300] >>",
    });
    auto d = test::openEdited(bytes);
    // Source 0 asks for a blank page, here 222 by 333, put at position 2, between 104 and 105.
    ASSERT_NE(d->catalog()->insertPage(0, 2, 222, 333), nullptr);
    EXPECT_EQ(d->catalog()->deletePages(1, 1), 1);
    EXPECT_EQ(widthsOf(d->catalog()), (std::vector<int>{222, 105, 106}));
    XRef* x = d->doc->getXRef();
    // After the insert node 3 counts 3 and the root 4, and the delete brings them back to 2 and 3.
    // A node 3 Count of 2 also shows the blank page went into node 3: had it gone under the root,
    // node 3 would hold only 105.
    EXPECT_EQ(x->fetch(2)->dictGet("Count")->getInt(), 3);
    EXPECT_EQ(x->fetch(3)->dictGet("Count")->getInt(), 2);
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{222, 105, 106}));
}

TEST(CatalogEditTest, InsertedCopyIsAPageOfItsOwn) {
    const std::string seal = "<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [0 0 1 1] >>";
    const std::string note = "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>";
    const std::string bytes = test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /ProcSet [/PDF] >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 103 300] /ID <41424344> "
        "/Annots [5 0 R 6 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 104 300] >>",
        seal,
        note,
    });
    auto d = test::openEdited(bytes);
    Catalog* c = d->catalog();
    // The ID is copied into a std::string before the edit, so later changes to the page cannot
    // alter what is compared.
    const std::string sourceId = c->getPage(1)->getPageID()->getCString();
    // Copies page 1 to position 99, past the end, so the copy becomes page 3.
    Page* copy = c->insertPage(1, 99, 0, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNum(), 3);
    Object* dict = copy->getDict();
    EXPECT_NE(dict, c->getPage(1)->getDict());
    // The copy hangs under the root Pages node, object 2.
    EXPECT_EQ(dict->dictGet("Parent"), d->doc->getXRef()->fetch(2));
    EXPECT_NE(std::string(copy->getPageID()->getCString()), sourceId);
    // Of the two annotations only the Text note is copied; the seal stays on the source page
    // alone.
    EXPECT_EQ(dict->dictGet("Annots")->arrayLength(), 1);
    EXPECT_FALSE(Catalog::isSealAnnot(dict->dictGet("Annots")->arrayGet(0)));
    EXPECT_TRUE(dict->dictGet("Resources")->isDict()) << "inherited resources kept";
    // The source still holds both annotations.
    EXPECT_EQ(c->getPage(1)->getDict()->dictGet("Annots")->arrayLength(), 2);
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{103, 104, 103}));
}

TEST(CatalogEditTest, BlankPageHasTheAskedSizeAndAnEmptyContent) {
    auto d = test::openEdited(test::flatPdf({101, 102}));
    // A blank 400 by 500 page at position 2.
    Page* p = d->catalog()->insertPage(0, 2, 400, 500);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(widthsOf(d->catalog()), (std::vector<int>{101, 400, 102}));
    // The crop box height follows the asked height.
    EXPECT_EQ(p->getCropHeight(), 500);
    Object* contents = p->getDict()->dictGet("Contents");
    ASSERT_TRUE(contents->isStream());
    EXPECT_TRUE(contents->streamGetDict()->dictGet("Filter")->isNameNamed("FlateDecode"));
    EXPECT_TRUE(p->getDict()->dictGet("Resources")->dictGet("XObject")->isDict());
    // A width of 0 gives no page and leaves the list unchanged, as the later widths show.
    EXPECT_EQ(d->catalog()->insertPage(0, 1, 0, 500), nullptr) << "no size";
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{101, 400, 102}));
}

// The page a dictionary belongs to, and the page a destination leads to,
// after each edit: checked against a search through the page list, with
// the catalog's index made before the edit and with it made only after.
TEST(CatalogEditTest, PageLookUpsFollowEveryEdit) {
    // Named destinations to pages 3 (object 3), 5 and 7 of 101 .. 105.
    const std::string bytes =
        test::flatPdf({101, 102, 103, 104, 105}, {}, "/Dests 8 0 R",
                      {"<< /p1 [3 0 R /Fit] /p3 [5 0 R /Fit] /p5 [7 0 R /Fit] >>"});
    const std::string source = test::flatPdf({201, 202});
    struct Case {
        const char* what;
        // Each edit gets the edited catalog and the source catalog it may import from.
        std::function<void(Catalog* c, Catalog* src)> edit;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"nothing", [](Catalog*, Catalog*) {}, {101, 102, 103, 104, 105}},
        {"blank page inserted",
         [](Catalog* c, Catalog*) { c->insertPage(0, 2, 150, 300); },
         {101, 150, 102, 103, 104, 105}},
        {"copy inserted at the end",
         [](Catalog* c, Catalog*) { c->insertPage(3, 99, 0, 0); },
         {101, 102, 103, 104, 105, 103}},
        {"pages deleted", [](Catalog* c, Catalog*) { c->deletePages(2, 3); }, {101, 104, 105}},
        {"first page moved to the end (copied, then deleted)",
         [](Catalog* c, Catalog*) {
             c->insertPage(1, 99, 0, 0);
             c->deletePages(1, 1);
         },
         {102, 103, 104, 105, 101}},
        {"pages imported",
         [](Catalog* c, Catalog* src) { c->importPages(src, 2, 1, 2); },
         {101, 201, 202, 102, 103, 104, 105}},
        {"one edit after another",
         [](Catalog* c, Catalog* src) {
             c->deletePages(1, 1);
             c->importPages(src, 99, 2, 2);
             c->insertPage(0, 1, 150, 300);
             c->deletePages(3, 4);
         },
         {150, 102, 105, 202}},
    };
    for (const Case& k : cases) {
        // Each case runs twice; in the second run findPage is called before the edit, so an index
        // built then must follow the edit.
        for (const bool indexFirst : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (indexFirst ? ", looked up before" : ""));
            auto d = test::openEdited(bytes);
            auto src = test::openEdited(source, "src.pdf");
            Catalog* c = d->catalog();
            XRef* x = d->doc->getXRef();
            if (indexFirst) {
                // Object 3 is page 1's dictionary in flatPdf.
                ASSERT_EQ(c->findPage(x->fetch(3)), c->getPage(1));
            }
            k.edit(c, src->catalog());
            EXPECT_EQ(widthsOf(c), k.widths);
            // The page whose dictionary that is, from the end of the list.
            const auto search = [c](Object* dict) -> Page* {
                for (int n = c->getNumPages(); n >= 1; --n)
                    if (c->getPage(n)->getDict() == dict) return c->getPage(n);
                return nullptr;
            };
            // Every page in the edited list must be found from its own dictionary.
            for (int n = 1; n <= c->getNumPages(); ++n)
                EXPECT_EQ(c->findPage(c->getPage(n)->getDict()), c->getPage(n)) << n;
            // The original page objects, those deleted among them.
            for (int num = 3; num <= 7; ++num)
                EXPECT_EQ(c->findPage(x->fetch(num)), search(x->fetch(num))) << num;
            // p1, p3 and p5 lead to objects 3, 5 and 7. After "pages deleted" (2..3), object 5 is
            // gone, so p3 must give 0, and p5 gives page 3. After moving the first page, the copy
            // has a new dictionary, so p1 gives 0.
            for (const auto& [name, num] : {std::pair{"p1", 3}, {"p3", 5}, {"p5", 7}}) {
                GString n(name);
                const std::optional<LinkDest> dest = c->findDest(&n);
                ASSERT_TRUE(dest) << name;
                Page* p = search(x->fetch(num));
                EXPECT_EQ(dest->getPageNum(), p ? p->getNum() : 0) << name;
            }
            // A listed destination whose page number gives no page fails the null check and is
            // skipped.
            for (const auto& named : c->listNamedDests(10)) {
                Page* p = c->getPage(named.dest.getPageNum());
                if (p) {
                    EXPECT_EQ(c->findPage(p->getDict()), p) << named.name;
                }
            }
        }
    }
}

TEST(CatalogEditTest, TreesWithoutAUsableNodeAreNotEdited) {
    struct Case {
        const char* what;
        std::vector<std::string> objects;
        int code;
    };
    // A root that is a page gives editNoKids, and a root that is not a reference gives
    // editNoPagesNode. A root whose Parent points to itself still gets edited.
    const Case cases[] = {
        {"root is a page",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /MediaBox [0 0 100 100] >>"},
         Catalog::editNoKids},
        {"direct root node",
         {"<< /Type /Catalog /Pages << /Type /Pages /Kids [2 0 R] /Count 1 >> >>",
          "<< /Type /Page /MediaBox [0 0 100 100] >>"},
         Catalog::editNoPagesNode},
        {"Parent loop above the node",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 2 0 R >>",
          "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
         Catalog::editOk},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto d = test::openEdited(test::makePdf(k.objects));
        // The page count before the edit, to show a refused edit left it unchanged.
        const int pages = d->catalog()->getNumPages();
        // A blank 100 by 100 page at position 1.
        Page* made = d->catalog()->insertPage(0, 1, 100, 100);
        // getLastEditError holds the code of the edit just tried.
        EXPECT_EQ(d->catalog()->getLastEditError(), k.code);
        if (k.code != Catalog::editOk) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(d->catalog()->getNumPages(), pages);
            EXPECT_EQ(d->doc->getModCount(), 0) << "nothing changed";
        } else {
            EXPECT_NE(made, nullptr);
            // Two pages plus the inserted one: the loop through Parent does not stop the root's
            // Count from being raised.
            EXPECT_EQ(d->doc->getXRef()->fetch(2)->dictGet("Count")->getInt(), 3);
        }
    }
}

}  // namespace
}  // namespace quillon
