// The bookmark tree: titles, actions and structure checked against qpdf on
// well-formed outlines; hostile trees (loops, cycles, deep nesting, lying
// counts) checked against what a reader can sensibly show. qpdf does not
// stop on an outline whose Next chain loops, so those are never given to it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/LinkDest.h"
#include "document/Outline.h"
#include "document/PDFDoc.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

// The objects every file here starts with; the outline root is object 4.
std::map<int, std::string> withPage(std::map<int, std::string> outline,
                                    const std::string& outlinesEntry = "/Outlines 4 0 R") {
    outline[1] = "<< /Type /Catalog /Pages 2 0 R " + outlinesEntry + " >>";
    outline[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    outline[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    return outline;
}

// A document over bytes it keeps alive, with the outline read from the
// catalog's "Outlines".
struct Doc : test::XRefDoc {
    explicit Doc(const std::map<int, std::string>& objects)
        : XRefDoc(test::makeNumberedPdf(objects)),
          outline(std::make_unique<Outline>(catalog()->dictGet("Outlines"), xref.get())) {}
    std::unique_ptr<Outline> outline;  // goes before the document
};

std::string utf8(const char16_t* units, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Where a go-to leads, as qpdf shows it: the destination array's first
// element; "-" for anything else.
std::string destPage(const OutlineItem* item) {
    Object* dest = nullptr;
    if (item->getActionKind() == outlineActionGoTo) dest = item->getAction();
    if (item->getActionKind() == outlineActionDict &&
        item->getAction()->dictGet("S")->isNameNamed("GoTo"))
        dest = item->getAction()->dictGet("D");
    if (!dest || !dest->isArray() || !dest->arrayGetNF(0)->isRef()) return "-";
    Object* page = dest->arrayGetNF(0);
    return std::to_string(page->getRefNum()) + " " + std::to_string(page->getRefGen()) + " R";
}

// One line per item below the root: depth|object|destination|title.
void flatten(const OutlineItem* item, int depth, std::string& out) {
    for (int i = 0; i < item->getLength(); ++i) {
        const OutlineItem* kid = item->getKid(i);
        out += std::to_string(depth) + "|" + std::to_string(kid->getDict()->getObjNum()) + "|" +
               destPage(kid) + "|" + utf8(kid->getTitle(), kid->getTitleLength()) + "\n";
        flatten(kid, depth + 1, out);
    }
}

std::string ours(const Doc& doc) {
    std::string out;
    if (doc.outline->getItems()) flatten(doc.outline->getItems(), 0, out);
    return out;
}

// The same lines from qpdf --json.
std::string qpdfOutline(const std::string& pdf) {
    test::TempDir dir;
    test::writeFile(dir / "o.pdf", pdf);
    const test::QpdfOutline theirs = test::qpdfOutline(dir / "o.pdf");
    EXPECT_EQ(theirs.run.exitCode, 0) << theirs.run.err;
    std::string out;
    for (const test::QpdfOutlineItem& item : theirs.items)
        out += std::to_string(item.depth) + "|" + std::to_string(item.object) + "|" + item.dest +
               "|" + item.title + "\n";
    return out;
}

// ---- Well-formed outlines, as qpdf reads them ------------------------------------

TEST(Outline, TreeTitlesAndDestinationsAgreeWithQpdf) {
    const auto objects = withPage({
        {4, "<< /Type /Outlines /First 5 0 R /Last 9 0 R /Count 6 >>"},
        // UTF-16 with a pair of surrogates, going to the page directly.
        {5,
         "<< /Title <FEFF4E2D6587D83DDE00> /Parent 4 0 R /Next 8 0 R /First 6 0 R /Last 7 0 "
         "R /Count 2 /Dest [3 0 R /XYZ 0 200 0] >>"},
        // PDFDocEncoding beyond ASCII: breve, caron, bullet, euro, y-diaeresis.
        {6,
         "<< /Title (\\030\\031\\200\\240\\377 \\(x\\)) /Parent 5 0 R /Next 7 0 R /A << /S "
         "/GoTo /D [3 0 R /Fit] >> >>"},
        {7,
         "<< /Title (a link) /Parent 5 0 R /Prev 6 0 R /A << /S /URI /URI (http://127.0.0.1/) "
         ">> >>"},
        {8, "<< /Title <FEFF> /Parent 4 0 R /Prev 5 0 R /Next 9 0 R >>"},
        {9, "<< /Parent 4 0 R /Prev 8 0 R /First 10 0 R /Last 10 0 R /Count -1 >>"},
        {10, "<< /Title (deep) /Parent 9 0 R /First 11 0 R /Last 11 0 R >>"},
        {11, "<< /Title (deeper) /Parent 10 0 R /Dest [3 0 R /Fit] >>"},
    });
    Doc doc(objects);
    ASSERT_NE(doc.outline->getItems(), nullptr);
    EXPECT_EQ(ours(doc), qpdfOutline(doc.bytes));
    EXPECT_EQ(ours(doc),
              "0|5|3 0 R|中文😀\n"
              "1|6|3 0 R|˘ˇ•€ÿ (x)\n"
              "1|7|-|a link\n"
              "0|8|-|\n"
              "0|9|-|\n"
              "1|10|-|deep\n"
              "2|11|3 0 R|deeper\n");
    // An item without Title has no title at all; an empty one has a title of
    // no units.
    const OutlineItem* root = doc.outline->getItems();
    EXPECT_EQ(root->getKid(2)->getTitle(), nullptr);
    ASSERT_NE(root->getKid(1)->getTitle(), nullptr);
    EXPECT_EQ(root->getKid(1)->getTitle()[0], 0);
    // Parents, the root included.
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getKid(0)->getKid(1)->getParent(), root->getKid(0));
    EXPECT_EQ(root->getKid(0)->getKid(2), nullptr);
    EXPECT_EQ(root->getKid(-1), nullptr);
    EXPECT_EQ(root->getXRef(), doc.xref.get());
}

TEST(Outline, ItemsLeadToResolvedDestinationsAsQpdfSeesThem) {
    // Three pages; the items name them directly, by number, through the Dests
    // dictionary and the name tree, and through go-to actions.
    const std::map<int, std::string> objects = {
        {1,
         "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /Dests << /second [13 0 R /FitH 500] "
         ">> /Names << /Dests << /Names [(third) [14 0 R /XYZ null 300 2]] >> >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 13 0 R 14 0 R] /Count 3 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"},
        {4, "<< /Type /Outlines /First 5 0 R /Last 11 0 R /Count 7 >>"},
        {5, "<< /Title (direct) /Parent 4 0 R /Next 6 0 R /Dest [14 0 R /XYZ 10 700 0] >>"},
        {6, "<< /Title (named) /Parent 4 0 R /Next 7 0 R /Dest /second >>"},
        {7, "<< /Title (tree) /Parent 4 0 R /Next 8 0 R /Dest (third) >>"},
        {8, "<< /Title (action) /Parent 4 0 R /Next 9 0 R /A << /S /GoTo /D [13 0 R /Fit] >> >>"},
        {9,
         "<< /Title (named action) /Parent 4 0 R /Next 10 0 R /A << /S /GoTo /D (third) >> "
         ">>"},
        {10, "<< /Title (web) /Parent 4 0 R /Next 11 0 R /A << /S /URI /URI (http://x/) >> >>"},
        {11, "<< /Title (unknown name) /Parent 4 0 R /Dest (nowhere) >>"},
        {13, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"},
        {14, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"},
    };
    test::TempDir dir;
    const std::filesystem::path file = dir / "outline.pdf";
    test::writeFile(file, test::makeNumberedPdf(objects));
    auto doc = test::openPdfDoc(file);
    ASSERT_TRUE(doc->isOk()) << doc->getErrorCode();
    const OutlineItem* root = doc->getOutline()->getItems();
    ASSERT_NE(root, nullptr);

    const test::QpdfOutline theirs = test::qpdfOutline(file);
    ASSERT_EQ(theirs.run.exitCode, 0) << theirs.run.err;
    ASSERT_EQ(static_cast<int>(theirs.items.size()), root->getLength());
    for (int i = 0; i < root->getLength(); ++i) {
        const OutlineItem* item = root->getKid(i);
        SCOPED_TRACE(theirs.items[static_cast<size_t>(i)].title);
        const LinkDest* dest = item->getDest();
        EXPECT_EQ(dest ? dest->getPageNum() : 0, theirs.items[static_cast<size_t>(i)].page);
    }
    const int pages[] = {3, 2, 3, 2, 3, 0, 0};
    for (int i = 0; i < root->getLength(); ++i) {
        const LinkDest* dest = root->getKid(i)->getDest();
        EXPECT_EQ(dest ? dest->getPageNum() : 0, pages[i]) << i;
    }
    // Position and zoom as the destinations give them.
    const LinkDest* direct = root->getKid(0)->getDest();
    EXPECT_EQ(direct->getKind(), destXYZ);
    EXPECT_TRUE(direct->getChangeLeft());
    EXPECT_EQ(direct->getLeft(), 10);
    EXPECT_EQ(direct->getTop(), 700);
    EXPECT_FALSE(direct->getChangeZoom());
    const LinkDest* named = root->getKid(1)->getDest();
    EXPECT_EQ(named->getKind(), destFitH);
    EXPECT_EQ(named->getTop(), 500);
    const LinkDest* tree = root->getKid(2)->getDest();
    EXPECT_FALSE(tree->getChangeLeft());
    EXPECT_EQ(tree->getZoom(), 2);
    EXPECT_EQ(root->getKid(3)->getDest()->getKind(), destFit);
    EXPECT_EQ(root->getKid(5)->getDest(), nullptr);  // a web link goes nowhere here
    EXPECT_EQ(root->getKid(6)->getDest(), nullptr);
    // The raw action stays for what is not a place in the document.
    EXPECT_EQ(root->getKid(5)->getActionKind(), outlineActionDict);

    // Without a catalog nothing is resolved.
    Outline bare(doc->getCatalog()->getOutlines(), doc->getXRef());
    EXPECT_EQ(bare.getItems()->getKid(0)->getDest(), nullptr);
}

TEST(Outline, ReadOnFirstUseWithThePagesOfTheDocumentAsOpened) {
    // Items to pages 2 and 3 of three; page 1 goes before the outline is
    // asked for. The outline is read before that edit, so its page numbers
    // are those of the file (as qpdf reads them), not of the edited tree.
    const std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 7 0 R 8 0 R] /Count 3 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"},
        {4, "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>"},
        {5, "<< /Title (second) /Parent 4 0 R /Next 6 0 R /Dest [7 0 R /Fit] >>"},
        {6, "<< /Title (third) /Parent 4 0 R /Dest [8 0 R /Fit] >>"},
        {7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"},
        {8, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"},
    };
    test::TempDir dir;
    const std::filesystem::path file = dir / "outline.pdf";
    test::writeFile(file, test::makeNumberedPdf(objects));
    const test::QpdfOutline theirs = test::qpdfOutline(file);
    ASSERT_EQ(theirs.run.exitCode, 0) << theirs.run.err;
    ASSERT_EQ(theirs.items.size(), 2u);

    auto doc = test::openPdfDoc(file);
    ASSERT_TRUE(doc->isOk()) << doc->getErrorCode();
    ASSERT_NE(doc->getXRef()->findEntry(5), nullptr);
    EXPECT_EQ(doc->getXRef()->findEntry(5)->obj, nullptr) << "items are not read at open";
    ASSERT_EQ(doc->getCatalog()->deletePages(1, 1), 1);
    ASSERT_EQ(doc->getNumPages(), 2);

    Outline* outline = doc->getOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(doc->getOutline(), outline) << "read once";
    const OutlineItem* root = outline->getItems();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getLength(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(theirs.items[static_cast<size_t>(i)].title);
        const LinkDest* dest = root->getKid(i)->getDest();
        ASSERT_NE(dest, nullptr);
        EXPECT_EQ(dest->getPageNum(), theirs.items[static_cast<size_t>(i)].page);
    }
}

// ---- Titles -------------------------------------------------------------------

TEST(Outline, TitlesDecodeToUtf16) {
    struct Case {
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), u"\u4E2D\u6587"},
        {std::string("\xFE\xFF\x00\x41\x00", 5), u"A"},  // odd last byte dropped
        {std::string("\xFE\xFF", 2), u""},
        {std::string("\xFE", 1), u"\u00FE"},  // too short for the marker
        {"plain", u"plain"},
        {std::string("\x80\x8D\x93\xA0", 4), u"\u2022\u201C\uFB01\u20AC"},
        {std::string("\xFF\xFE\x41\x00", 4),
         std::u16string(u"\u00FF\u00FE\u0041\u0000", 4)},  // no UTF-16LE
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"", u""},
    };
    for (const Case& c : cases) {
        GString s(c.bytes.data(), static_cast<int>(c.bytes.size()), 0);
        EXPECT_EQ(OutlineItem::decodeTitle(&s), c.units) << c.bytes;
    }
    EXPECT_EQ(OutlineItem::decodeTitle(nullptr), u"");
}

// ---- Actions ------------------------------------------------------------------

TEST(Outline, ActionComesFromDestElseFromA) {
    struct Case {
        const char* entries;
        OutlineActionKind kind;
        ObjType actionType;
    };
    const Case cases[] = {
        {"/Dest [3 0 R /Fit]", outlineActionGoTo, objArray},
        {"/Dest /chapter1", outlineActionGoTo, objName},
        {"/Dest (chapter1)", outlineActionGoTo, objString},
        {"/Dest 12 0 R", outlineActionGoTo, objArray},  // resolved
        {"/Dest [3 0 R /Fit] /A << /S /URI /URI (u) >>", outlineActionGoTo, objArray},
        {"/A << /S /URI /URI (u) >>", outlineActionDict, objDict},
        {"/A 13 0 R", outlineActionDict, objDict},
        {"/Dest null /A << /S /Named /N /NextPage >>", outlineActionDict, objDict},
        {"/A (not an action)", outlineActionNone, objNull},
        {"", outlineActionNone, objNull},
    };
    for (const Case& c : cases) {
        Doc doc(withPage({
            {4, "<< /First 5 0 R /Last 5 0 R >>"},
            {5, std::string("<< /Title (x) /Parent 4 0 R ") + c.entries + " >>"},
            {12, "[3 0 R /FitH 100]"},
            {13, "<< /S /GoTo /D [3 0 R /Fit] >>"},
        }));
        const OutlineItem* item = doc.outline->getItems()->getKid(0);
        ASSERT_NE(item, nullptr) << c.entries;
        EXPECT_EQ(item->getActionKind(), c.kind) << c.entries;
        EXPECT_EQ(item->getAction()->getType(), c.actionType) << c.entries;
    }
}

// ---- Structure, hostile or odd -------------------------------------------------

TEST(Outline, OddAndHostileTreesGiveBoundedUsableResults) {
    struct Case {
        const char* name;
        std::map<int, std::string> objects;
        std::string expected;  // depth|object|destination|title lines
    };
    const Case cases[] = {
        {"Outlines without First", {{4, "<< /Type /Outlines /Count 0 >>"}}, ""},
        {"Next chain ends before Last",
         {{4, "<< /First 5 0 R /Last 7 0 R >>"},
          {5, "<< /Title (a) /Next 6 0 R >>"},
          {6, "<< /Title (b) >>"},
          {7, "<< /Title (c) >>"}},
         "0|5|-|a\n0|6|-|b\n"},
        {"Next points at something that is no item",
         {{4, "<< /First 5 0 R /Last 7 0 R >>"},
          {5, "<< /Title (a) /Next 6 0 R >>"},
          {6, "[1 2 3]"}},
         "0|5|-|a\n"},
        {"Last is the first item",
         {{4, "<< /First 5 0 R /Last 5 0 R >>"},
          {5, "<< /Title (a) /Next 6 0 R >>"},
          {6, "<< /Title (b) >>"}},
         "0|5|-|a\n"},
        {"Next chain loops without reaching Last",
         {{4, "<< /First 5 0 R /Last 8 0 R /Count 3 >>"},
          {5, "<< /Title (a) /Next 6 0 R >>"},
          {6, "<< /Title (b) /Next 7 0 R >>"},
          {7, "<< /Title (c) /Next 5 0 R >>"},
          {8, "<< /Title (never) >>"}},
         "0|5|-|a\n0|6|-|b\n0|7|-|c\n"},
        {"item whose Next is itself",
         {{4, "<< /First 5 0 R /Last 6 0 R >>"}, {5, "<< /Title (a) /Next 5 0 R >>"}},
         "0|5|-|a\n"},
        {"First leads back to an ancestor",
         {{4, "<< /First 5 0 R /Last 5 0 R >>"},
          {5, "<< /Title (a) /First 6 0 R /Last 6 0 R >>"},
          {6, "<< /Title (b) /First 4 0 R /Last 5 0 R >>"}},
         "0|5|-|a\n1|6|-|b\n"},
        {"item that is its own child",
         {{4, "<< /First 5 0 R /Last 5 0 R >>"}, {5, "<< /Title (a) /First 5 0 R /Last 5 0 R >>"}},
         "0|5|-|a\n"},
        {"item reached twice is shown once",
         {{4, "<< /First 5 0 R /Last 6 0 R >>"},
          {5, "<< /Title (a) /Next 6 0 R /First 6 0 R /Last 6 0 R >>"},
          {6, "<< /Title (b) >>"}},
         "0|5|-|a\n1|6|-|b\n"},
        {"counts that lie",
         {{4, "<< /First 5 0 R /Last 6 0 R /Count 2147483647 >>"},
          {5, "<< /Title (a) /Next 6 0 R /Count -2147483648 >>"},
          {6, "<< /Title (b) /Count 99999999999999999999 >>"}},
         "0|5|-|a\n0|6|-|b\n"},
        {"direct item dictionaries",
         {{4, "<< /First << /Title (a) /Next << /Title (b) >> >> >>"}},
         "0|0|-|a\n0|0|-|b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(withPage(c.objects));
        ASSERT_NE(doc.outline->getItems(), nullptr);
        EXPECT_EQ(ours(doc), c.expected);
    }
}

TEST(Outline, NoOutlineWithoutADictionary) {
    for (const char* entry : {"", "/Outlines 4 0 R", "/Outlines 99 0 R", "/Outlines [4 0 R]"}) {
        Doc doc(withPage({{4, "(not an outline)"}}, entry));
        EXPECT_EQ(doc.outline->getItems(), nullptr) << entry;
    }
    Outline none(nullptr, nullptr);
    EXPECT_EQ(none.getItems(), nullptr);
    OutlineItem item(nullptr, nullptr, nullptr);
    EXPECT_FALSE(item.isOk());
    EXPECT_EQ(item.getLength(), 0);
}

TEST(Outline, DeepNestingIsCut) {
    // Each item the only child of the one before, far deeper than a reader
    // can show.
    std::map<int, std::string> objects = {{4, "<< /First 10 0 R /Last 10 0 R >>"}};
    const int levels = 500;
    for (int i = 0; i < levels; ++i) {
        const int n = 10 + i;
        objects[n] = "<< /Title (L" + std::to_string(i) + ")" +
                     (i + 1 < levels ? " /First " + std::to_string(n + 1) + " 0 R /Last " +
                                           std::to_string(n + 1) + " 0 R"
                                     : std::string()) +
                     " >>";
    }
    Doc doc(withPage(objects));
    int depth = 0;
    for (const OutlineItem* item = doc.outline->getItems()->getKid(0); item; item = item->getKid(0))
        ++depth;
    EXPECT_EQ(depth, OutlineItem::kMaxDepth);
}

}  // namespace
}  // namespace quillon
