// The catalog: page trees read into the page list (inheritance checked
// against pdfinfo; cycles, repeated kids, a lying Count and deep trees read
// with bounded work), named destinations and the font look-up.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/LinkDest.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Writes small PDFs built from object text into a temporary directory, opens them through a
// recording viewer and checks what the catalog makes of them. The checks cover the page list and
// what each page inherits, how broken or looping trees are read, named destinations from the Dests
// dictionary and the name tree, destination arrays, and the font look-up. Opened keeps one run's
// directory, file, viewer and document alive together. The string helpers turn pages, boxes and
// destinations into text, so results compare as plain strings. Several tests set the catalog's
// answers against pdfinfo run on the same file, and the viewer's recorded progress calls are
// checked against the pages read.
std::string page(const std::string& parent, const std::string& extra = "") {
    return "<< /Type /Page /Parent " + parent + " " + extra + " >>";
}

// One opened test document. Members are destroyed in reverse order, so the document, declared last
// and given the viewer's address, goes before the viewer, and the temporary directory goes last.
struct Opened {
    test::TempDir dir;
    fs::path file;
    test::RecordingViewer viewer;
    std::unique_ptr<PDFDoc> doc;
    // Requires a document to have been opened, since doc is dereferenced without a check.
    Catalog* catalog() const { return doc->getCatalog(); }
};

// "PAGE KIND" and the parameters the destination sets: "left L", "top T",
// "zoom Z", or for FitR the four sides.
std::string describeDest(const LinkDest& d) {
    // Indexed by getKind(), so the names must stay in the order of the kind values, starting from
    // 0.
    static const char* const kKinds[] = {"XYZ",  "Fit",  "FitH",  "FitV",
                                         "FitR", "FitB", "FitBH", "FitBV"};
    char b[64];
    std::string out = std::to_string(d.getPageNum()) + " " + kKinds[d.getKind()];
    // FitR prints all four sides, in left, bottom, right, top order, whether or not they were set,
    // and returns before the change flags are read; [3 0 R /FitR 1 2 3 4] gives "0 FitR 1 2 3 4".
    if (d.getKind() == destFitR) {
        std::snprintf(b, sizeof b, " %g %g %g %g", d.getLeft(), d.getBottom(), d.getRight(),
                      d.getTop());
        return out + b;
    }
    // Each parameter is appended only when its change flag is set, with the comma operator keeping
    // the format and the append in one statement; [3 0 R /XYZ null 20 null] sets only the top and
    // gives "0 XYZ top 20".
    if (d.getChangeLeft()) std::snprintf(b, sizeof b, " left %g", d.getLeft()), out += b;
    if (d.getChangeTop()) std::snprintf(b, sizeof b, " top %g", d.getTop()), out += b;
    if (d.getChangeZoom()) std::snprintf(b, sizeof b, " zoom %g", d.getZoom()), out += b;
    return out;
}

// The objects of a text, parsed in xref, in a list that holds them.
Retained<Object> parsedList(XRef* xref, const char* text) {
    // makeArray stores the new array in list, and held keeps it alive for the caller. parseObjects
    // appends every object parsed from the text, so "[3 0 R /Fit] [4 /Fit]" yields a list of two.
    Object* list = nullptr;
    Object::makeArray(&list);
    Retained<Object> held(list);
    xref->parseObjects(text, list);
    return held;
}

std::unique_ptr<Opened> openPdf(const std::string& bytes) {
    auto o = std::make_unique<Opened>();
    // Each run writes to its own temporary directory, so cases share no files.
    o->file = o->dir / "doc.pdf";
    test::writeFile(o->file, bytes);
    // The result of opening is not checked here; callers assert isOk or the error code themselves.
    o->doc = test::openPdfDoc(o->file, &o->viewer);
    return o;
}

// The object number of each page's dictionary, in page order.
std::vector<int> pageObjects(const Catalog* catalog) {
    // Pages are numbered from 1, so the loop runs up to and including the count. A page written
    // inline in Kids reports object number 0.
    std::vector<int> nums;
    for (int n = 1; n <= catalog->getNumPages(); ++n)
        nums.push_back(catalog->getPage(n)->getDict()->getObjNum());
    return nums;
}

TEST(CatalogTest, PageTreeWithInheritanceAgreesWithPdfinfo) {
    // Root 2 gives a MediaBox and Rotate; node 3 overrides the rotation and
    // adds a CropBox; pages 4 to 7 add their own.
    auto o = openPdf(test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R] /Count 4 /MediaBox [0 0 500 400] "
        "/Rotate 90 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate -90 "
        "/CropBox [10 10 300 300] >>",
        page("3 0 R"),
        page("3 0 R", "/MediaBox [600 800 0 0] /Rotate 450"),
        page("2 0 R", "/CropBox [-50 -50 900 900]"),
        page("2 0 R", "/MediaBox [0 0 200 100] /CropBox [1 2 3]"),
    }));
    // The error code is printed only when the open fails.
    ASSERT_TRUE(o->doc->isOk()) << o->doc->getErrorCode();
    Catalog* c = o->catalog();
    ASSERT_EQ(c->getNumPages(), 4);
    // Pages come in depth-first tree order: node 3's kids 4 and 5 come before the root's later
    // kids 6 and 7.
    EXPECT_EQ(pageObjects(c), (std::vector<int>{4, 5, 6, 7}));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(c->getPage(n)->getNum(), n);
    }
    // Page numbers outside 1 to the count give null rather than failing.
    EXPECT_EQ(c->getPage(0), nullptr);
    EXPECT_EQ(c->getPage(5), nullptr);

    // pdfinfo is run over pages 1 to 4 of the same file; line(n, key) gives the text it printed
    // for that page and field.
    const test::PdfinfoPages seen = test::pdfinfoPages(o->file, 1, 4);
    ASSERT_EQ(seen.run.exitCode, 0) << seen.run.err;
    char expected[160];
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const Page* p = c->getPage(n);
        // Page 5 has a reversed MediaBox and a Rotate of 450, and page 7 a CropBox of three
        // numbers. Whatever the catalog makes of them, its boxes and rotation must print as
        // pdfinfo prints them.
        const PDFRectangle* m = p->getMediaBox();
        const PDFRectangle* k = p->getCropBox();
        // Two decimals, separated by spaces, to match pdfinfo's box text.
        std::snprintf(expected, sizeof expected, "%.2f %.2f %.2f %.2f", m->x1, m->y1, m->x2, m->y2);
        EXPECT_EQ(seen.line(n, "MediaBox"), expected) << seen.run.out;
        std::snprintf(expected, sizeof expected, "%.2f %.2f %.2f %.2f", k->x1, k->y1, k->x2, k->y2);
        EXPECT_EQ(seen.line(n, "CropBox"), expected) << seen.run.out;
        EXPECT_EQ(seen.line(n, "rot"), std::to_string(p->getRotate())) << seen.run.out;
    }
}

TEST(CatalogTest, UnusableCatalogAnswersEmpty) {
    // Each document breaks the catalog in one way: the page tree key is misspelled, the Count is a
    // name, or the catalog is an array. The first also carries a well-formed Dests entry, which
    // must still not be read.
    const std::vector<std::vector<std::string>> docs = {
        {"<< /Type /Catalog /Pagez 2 0 R /Dests << /a [2 0 R /Fit] >> >>",
         "<< /Type /Pages /Kids [] /Count 0 >>"},
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count /Ten >>"},
        {"[/Catalog]"},
    };
    for (const auto& objects : docs) {
        SCOPED_TRACE(objects.front());
        auto o = openPdf(test::makePdf(objects));
        // Opening reports the catalog error but leaves the document object usable for the checks
        // below.
        EXPECT_EQ(o->doc->getErrorCode(), PDFDoc::errCatalog);
        // A catalog built straight on the xref must fail the same way and answer every query as
        // empty instead of failing.
        Catalog c(o->doc->getXRef());
        EXPECT_FALSE(c.isOk());
        EXPECT_EQ(c.getNumPages(), 0);
        EXPECT_TRUE(c.getDests()->isNull());
        EXPECT_TRUE(c.getDestNameTree()->isNull());
        EXPECT_TRUE(c.getOutlines()->isNull());
        GString a("a");
        EXPECT_FALSE(c.findDest(&a));
        EXPECT_TRUE(c.listNamedDests(10).empty());
        // Even the built-in font name, which a working catalog creates on demand, gives null here.
        EXPECT_EQ(c.findFont("AdobeSongStd-Light", 1), nullptr);
        EXPECT_EQ(c.getForm(), nullptr);
    }
}

// Same format as the pdfinfo comparison, so boxes read two ways compare as text.
std::string boxText(const PDFRectangle* b) {
    char t[96];
    std::snprintf(t, sizeof t, "%.2f %.2f %.2f %.2f", b->x1, b->y1, b->x2, b->y2);
    return t;
}

TEST(CatalogTest, PagesReadInTreeOrderInheritAsEachPageReadAlone) {
    // The catalog reads what a run of pages with one parent inherits once
    // for the run; a page made on its own walks its Parent chain itself.
    // Parents that change from page to page, chains that come back to a
    // page or loop, and a chain past the walk's bound must give the same.
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        // The media box and rotation of the last page, read as stated.
        const char* lastMedia;
        int lastRotate;
    };
    // Page 3 below a chain of nodes 4, 5, ...; the chain's only MediaBox on
    // node `at` (node 4 is the first). The walk reads 1,024 nodes, the page
    // included, so node 1,026 (the 1,023rd above the page) still counts.
    auto longChain = [](int at) {
        // Object numbers are list positions plus one. The catalog is 1, the root 2, the first page
        // 3, nodes 4 to 1099, and the second page 1100.
        std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 1100 0 R] /Count 2 >>",
                                            page("4 0 R")};
        // Node num names num + 1 as its Parent, so node 1099's Parent is page 1100, whose own
        // Parent is node 4. Both pages sit on one loop and meet node 4 second, so both reach the
        // MediaBox node at the same depth.
        for (int num = 4; num < 1100; ++num) {
            std::string node = "<< /Type /Pages /Parent " + std::to_string(num + 1) + " 0 R";
            if (num == at) node += " /MediaBox [0 0 11 22]";
            objects.push_back(node + " >>");
        }
        objects.push_back(page("4 0 R"));  // 1100: a second page with the same parent
        return objects;
    };
    // In the first case the last page, 9, hangs straight off the root, so it takes the root's 100
    // by 100 MediaBox and no rotation, while pages 6 and 8 inherit through node 4, whose Rotate is
    // a string. In the looping case nodes 3 and 4 name each other as Parent. Page 7 keeps its own
    // MediaBox and takes Rotate 90 from node 3, the first node above it.
    const std::vector<Case> cases = {
        {"parents that change from page to page",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /Count 5 /MediaBox [0 0 100 "
          "100] >>",
          "<< /Type /Pages /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate 90 >>",
          "<< /Type /Pages /Parent 3 0 R /CropBox [10 10 50 50] /Rotate (no) >>", page("3 0 R"),
          page("4 0 R", "/Rotate 180"), page("3 0 R", "/CropBox [1 1 2 2]"), page("4 0 R"),
          page("2 0 R")},
         "0.00 0.00 100.00 100.00",
         0},
        {"a parent whose chain comes back to the page",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 3 0 R /MediaBox [0 0 10 20] >>",
          page("2 0 R", "/Rotate 90 /CropBox (no) /TrimBox [1 2 3 4]"), page("2 0 R")},
         "0.00 0.00 10.00 20.00",
         90},
        {"the same, the page met on the chain read last",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 /Parent 3 0 R /MediaBox [0 0 10 20] >>",
          page("2 0 R", "/Rotate 90 /CropBox (no)"), page("2 0 R", "/Rotate 270")},
         "0.00 0.00 10.00 20.00",
         90},
        {"parents that loop",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
          "<< /Type /Pages /Parent 4 0 R /Rotate 90 >>",
          "<< /Type /Pages /Parent 3 0 R /MediaBox [0 0 70 80] /Rotate 180 >>", page("3 0 R"),
          page("4 0 R"), page("3 0 R", "/MediaBox [0 0 1 2]")},
         "0.00 0.00 1.00 2.00",
         90},
        {"a page its own parent, and parents written in place",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 9 9] >>",
          page("3 0 R", "/Rotate 90"), page("<< /MediaBox [0 0 40 50] /Parent 2 0 R >>"),
          page("<< /Rotate 270 >>")},
         "0.00 0.00 612.00 792.00",
         270},
        {"a chain read up to its bound", longChain(1026), "0.00 0.00 11.00 22.00", 0},
        {"a chain past its bound", longChain(1027), "0.00 0.00 612.00 792.00", 0},
    };
    // Where a page's Parent is an inline dictionary holding only a Rotate and no Parent, the page
    // gets rotation 270 and the 612 by 792 MediaBox the expectation shows. When the root names
    // page 3 as its Parent, page 4 takes Rotate 90 from page 3 through that loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = openPdf(test::makePdf(c.objects));
        ASSERT_TRUE(o->doc->isOk()) << o->doc->getErrorCode();
        Catalog* catalog = o->catalog();
        // Every case has at least two pages, so the catalog's sharing of what a run of pages
        // inherits is exercised.
        ASSERT_GE(catalog->getNumPages(), 2);
        for (int n = 1; n <= catalog->getNumPages(); ++n) {
            SCOPED_TRACE(n);
            const Page* inTree = catalog->getPage(n);
            // Built from the same reference outside the catalog, with null for the last two
            // arguments, so its attributes come from its own walk of the Parent chain.
            const Page alone(o->doc->getXRef(), n, inTree->getRef(), nullptr, nullptr);
            // Pointer equality: both must hold the very dictionary the xref gives, not equal
            // copies.
            EXPECT_EQ(inTree->getDict(), alone.getDict());
            EXPECT_EQ(boxText(inTree->getMediaBox()), boxText(alone.getMediaBox()));
            EXPECT_EQ(boxText(inTree->getCropBox()), boxText(alone.getCropBox()));
            EXPECT_EQ(boxText(inTree->getBleedBox()), boxText(alone.getBleedBox()));
            EXPECT_EQ(boxText(inTree->getTrimBox()), boxText(alone.getTrimBox()));
            EXPECT_EQ(boxText(inTree->getArtBox()), boxText(alone.getArtBox()));
            EXPECT_EQ(inTree->isCropped(), alone.isCropped());
            EXPECT_EQ(inTree->getRotate(), alone.getRotate());
        }
        const Page* last = catalog->getPage(catalog->getNumPages());
        EXPECT_EQ(boxText(last->getMediaBox()), c.lastMedia);
        EXPECT_EQ(last->getRotate(), c.lastRotate);
    }
}

TEST(CatalogTest, BrokenPageTreesGiveBoundedUsableResults) {
    struct Case {
        const char* name;
        std::vector<std::string> objects;
        std::vector<int> pages;  // page dictionaries read, in order
        // The Count of the page tree root as the catalog read it, which may differ from the number
        // of pages found.
        int countRead;
    };
    // Objects 1 to 3 here. The nesting loop appends nodes 4 to 203, and the last page becomes
    // object 204.
    std::vector<std::string> deep = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                     page("2 0 R")};
    // Nodes 4 .. 4 + 199 nested; the bottom one holds the last page.
    const int levels = 200;
    // Node 4 + i has one kid, the next node, except the bottom node 203, whose kid is page 204.
    for (int i = 0; i < levels; ++i) {
        const int num = 4 + i;
        const std::string kid =
            i + 1 < levels ? std::to_string(num + 1) + " 0 R" : std::to_string(4 + levels) + " 0 R";
        deep.push_back("<< /Type /Pages /Kids [" + kid + "] /Count 1 >>");
    }
    deep.push_back(page("2 0 R"));

    // A Count larger than the tree keeps the tree's three pages but is still reported as 10. Kids
    // listed twice are read once. A node naming the root or itself among its kids adds only its
    // new pages: node 4 lists 2, 5 and 4, and only page 5 follows page 3.
    const std::vector<Case> cases = {
        {"count says 10, tree holds 3",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 10 >>", page("2 0 R"), page("2 0 R"),
          page("2 0 R")},
         {3, 4, 5},
         10},
        {"kid repeated",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R 4 0 R] /Count 4 >>", page("2 0 R"),
          page("2 0 R")},
         {3, 4},
         4},
        {"cycle back to the root",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          page("2 0 R"), "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 4 0 R] /Count 1 >>",
          page("4 0 R")},
         {3, 5},
         2},
        {"node listed twice",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 4 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>", page("3 0 R"),
          page("3 0 R")},
         {4, 5},
         4},
        {"kids that are no dictionaries",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [7 null 99 0 R (x) 3 0 R << /Type /Page /Parent 2 0 R >>] "
          "/Count 2 >>",
          page("2 0 R")},
         {3, 0},
         2},
        {"count beyond the integers",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 99999999999999999999.5 >>", page("2 0 R")},
         {3},
         2147483647},
        {"tree 200 levels deep, read whole", deep, {3, 4 + levels}, 2},
    };
    // Kids that are numbers, null, a missing object or a string are passed over, while an inline
    // page dictionary is kept and shows object number 0. A Count past the int range is read as
    // 2147483647, and the 200-level chain is followed to its bottom page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = openPdf(test::makePdf(c.objects));
        ASSERT_TRUE(o->doc->isOk()) << o->doc->getErrorCode();
        EXPECT_EQ(pageObjects(o->catalog()), c.pages);
        EXPECT_EQ(o->catalog()->getCountRead(), c.countRead);
        for (int n = 1; n <= o->catalog()->getNumPages(); ++n) {
            Page* p = o->catalog()->getPage(n);
            // findPage maps a page dictionary back to its Page, and pageIndexOfDict to its
            // zero-based index, so page n gives n - 1.
            EXPECT_EQ(o->catalog()->findPage(p->getDict()), p);
            EXPECT_EQ(o->catalog()->pageIndexOfDict(p->getDict()), n - 1);
        }
        // Each page read is reported once, against the Count as read.
        auto progress = o->viewer.callsOf("ShowProgress 409 ");
        // There is one call more than the pages read, and the first call is not checked. Call i +
        // 1 carries the zero-based index i and the Count as read, so three pages under a Count of
        // 10 report 0, 1 and 2 of 10.
        ASSERT_EQ(progress.size(), c.pages.size() + 1);
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(progress[i + 1], "ShowProgress 409 " + std::to_string(i) + " " +
                                           std::to_string(c.countRead) + " 0");
    }
}

TEST(CatalogTest, PageTreesOtherReadersAcceptAreReadWhole) {
    struct Case {
        const char* file;
        int pages;
        const char* lastMediaBox;  // of the last page
    };
    // Fixture files whose trees are built in less common ways. Each must be read whole, with the
    // page count pdfinfo reports.
    const Case cases[] = {
        {"pages-leaf-without-type.pdf", 1, "0 0 300 400"},
        {"pages-tree-100-levels.pdf", 1, "0 0 300 400"},
        {"pages-root-is-a-page.pdf", 1, "0 0 300 400"},
        {"pages-page-in-a-stream.pdf", 1, "0 0 300 400"},
        {"objstm-nested-30-pages.pdf", 30, "0 0 200 132"},
        {"xref-stream-w8-offsets.pdf", 1, "0 0 200 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = test::fixtures() / c.file;
        test::RecordingViewer viewer;
        auto doc = test::openPdfDoc(file, &viewer);
        ASSERT_TRUE(doc->isOk()) << doc->getErrorCode();
        Catalog* catalog = doc->getCatalog();
        ASSERT_EQ(catalog->getNumPages(), c.pages);
        // pdfinfoField gives the text of one field of pdfinfo's output for the file.
        EXPECT_EQ(test::pdfinfoField(file, "Pages"), std::to_string(c.pages));
        const Page* last = catalog->getPage(c.pages);
        char box[64];
        // %g drops trailing zeros, so whole-number boxes read as "0 0 300 400".
        std::snprintf(box, sizeof box, "%g %g %g %g", last->getMediaBox()->x1,
                      last->getMediaBox()->y1, last->getMediaBox()->x2, last->getMediaBox()->y2);
        EXPECT_STREQ(box, c.lastMediaBox);
        for (int n = 1; n <= c.pages; ++n) {
            Page* p = catalog->getPage(n);
            EXPECT_EQ(p->getNum(), n);
            EXPECT_EQ(catalog->findPage(p->getDict()), p);
            // A reference to the page finds it whatever holds its dictionary.
            if (p->getRef()->isRef()) {
                EXPECT_EQ(catalog->findPage(p->getRef()->fetch(doc->getXRef())), p);
            }
        }
        // As with the broken trees, there is one progress call more than the pages.
        EXPECT_EQ(viewer.callsOf("ShowProgress 409 ").size(), static_cast<size_t>(c.pages) + 1);
    }
}

TEST(CatalogTest, NamedDestinationsFromBothSources) {
    // Object 5 is the Dests dictionary and object 6 the name tree root, with kids 7, 8 and 9. Node
    // 9's limits, a to zzzz, cover names that fall between the leaves, such as c.
    auto o = openPdf(test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /Dests 5 0 R /Names << /Dests 6 0 R >> "
        "/URI << /Base (http://example.org/) >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page("2 0 R"),
        page("2 0 R"),
        "<< /old [4 0 R /Fit] /dict << /D [3 0 R /XYZ 0 0 null] >> /bad [4 0 R /Nowhere] "
        "/short [3 0 R] >>",
        // Name tree: two leaves under the root, and an inner node whose only
        // kid is itself, which must not be followed forever.
        "<< /Kids [7 0 R 8 0 R 9 0 R] >>",
        "<< /Limits [(alpha) (beta)] /Names [(alpha) [3 0 R /FitH 10] (beta) [1 /Fit]] >>",
        "<< /Limits [(delta) (zeta)] /Names [(delta) << /D [4 0 R /FitR 0 0 1 1] >> "
        "(old) [3 0 R /Fit] (zeta) [9 0 R /Fit]] >>",
        "<< /Limits [(a) (zzzz)] /Kids [9 0 R] >>",
    }));
    ASSERT_TRUE(o->doc->isOk()) << o->doc->getErrorCode();
    Catalog* c = o->catalog();
    // The Base string of the catalog's URI dictionary is kept as the base URI.
    ASSERT_NE(c->getBaseURI(), nullptr);
    EXPECT_STREQ(c->getBaseURI()->getCString(), "http://example.org/");

    struct Case {
        const char* name;
        const char* dest;  // as describeDest gives it; "" for none
    };
    // A page reference resolves to that page's number, and a bare integer is a zero-based index,
    // so [1 /Fit] gives page 2. Values with an unknown or missing kind are not usable. gamma falls
    // between the two leaves. c is below delta but inside node 9's limits, so the look-up enters
    // node 9, whose only kid is itself, and must come back empty. zzzzz is past every limit.
    const std::vector<Case> cases = {
        {"old", "2 Fit"},  // the Dests dictionary wins over the tree
        {"dict", "1 XYZ left 0 top 0"},
        {"bad", ""},
        {"short", ""},
        {"alpha", "1 FitH top 10"},
        {"beta", "2 Fit"},  // a page number
        {"delta", "2 FitR 0 0 1 1"},
        {"zeta", "0 Fit"},  // a page that is not in the document
        {"gamma", ""},
        {"c", ""},
        {"zzzzz", ""},
        {"", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GString name(k.name);
        const std::optional<LinkDest> dest = c->findDest(&name);
        EXPECT_EQ(dest ? describeDest(*dest) : "", k.dest);
    }
    // A null name finds nothing rather than failing.
    EXPECT_FALSE(c->findDest(nullptr));

    // Links and bookmarks name destinations in every form.
    const struct {
        const char* value;
        const char* dest;
    } forms[] = {
        {"/alpha", "1 FitH top 10"},
        {"(delta)", "2 FitR 0 0 1 1"},
        {"[4 0 R /FitV 7]", "2 FitV left 7"},
        {"[0 /Fit]", "1 Fit"},
        {"<< /D [3 0 R /FitB] >>", "1 FitB"},
        {"<< /S /GoTo /D (beta) >>", "2 Fit"},
        {"<< /D /nothing >>", ""},
        {"(bad)", ""},
        {"7", ""},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.value);
        // Each form is parsed in the document's own xref, so its references resolve against the
        // document's pages.
        Retained<Object> list = parsedList(o->doc->getXRef(), f.value);
        ASSERT_EQ(list->arrayLength(), 1);
        const std::optional<LinkDest> dest = c->makeDest(list->arrayGet(0));
        EXPECT_EQ(dest ? describeDest(*dest) : "", f.dest);
    }
    EXPECT_FALSE(c->makeDest(nullptr));

    std::vector<std::string> listed;
    // The usable entries of the Dests dictionary come first, in the order written, then the tree's
    // entries in leaf order. The tree's own old is kept beside the dictionary's, and the list
    // stops at the limit passed.
    for (const auto& d : c->listNamedDests(100))
        listed.push_back(d.name + " " + describeDest(d.dest));
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "old 2 Fit", "dict 1 XYZ left 0 top 0", "alpha 1 FitH top 10",
                          "beta 2 Fit", "delta 2 FitR 0 0 1 1", "old 1 Fit", "zeta 0 Fit"}));
    // With a limit of 3, only the first three come back.
    EXPECT_EQ(c->listNamedDests(3).size(), 3u);
}

// The look-up reads a name tree as the tree is meant to be ordered and
// takes it as written: a leaf is read in order up to the first key not below
// the name, an inner node descends into its first kid whose limits hold the
// name. Trees that break the order give the answers that reading gives, not
// the ones a sorted copy would; values are [3 0 R /FitH N], found as "N".
TEST(CatalogTest, NameTreeLookUpsReadTheTreeAsWritten) {
    // Each value is told apart by its FitH top, which the look-ups below compare.
    const auto v = [](int top) { return "[3 0 R /FitH " + std::to_string(top) + "] "; };
    // Fifty names k00 .. k98 (even numbers) in one leaf, value = number.
    std::string wide;
    // Keys have two digits, so string order matches number order; odd names such as k51 fall
    // between keys and are missing.
    for (int i = 0; i < 100; i += 2) {
        char key[8];
        std::snprintf(key, sizeof key, "(k%02d) ", i);
        wide += key + v(i);
    }
    struct Case {
        const char* what;
        std::vector<std::string> nodes;                            // object 4 is the root
        std::vector<std::pair<const char*, const char*>> lookUps;  // name, top ("" none)
    };
    // In the unsorted leaf (b) (a) (d) (c), a is missed because (b) comes first and is greater,
    // and c because (d) is met before (c). With lying limits, x lies in the second kid's limits n
    // to z, but that leaf stops at (y). c lies in the first kid's limits, whose leaf stops at (x).
    // With overlapping limits, d lies in a to m, and that kid's leaf holds only c. Compared
    // signed, the high byte is below every ASCII byte, so the walk stops at (a).
    const std::vector<Case> cases = {
        {"ordered tree",
         {"<< /Kids [5 0 R 6 0 R] >>",
          "<< /Limits [(b) (d)] /Names [(b) " + v(1) + "(c) " + v(2) + "(d) " + v(3) + "] >>",
          "<< /Limits [(f) (h)] /Names [(f) " + v(4) + "(h) " + v(5) + "] >>"},
         {{"a", ""},
          {"b", "1"},
          {"c", "2"},
          {"d", "3"},
          {"e", ""},
          {"f", "4"},
          {"g", ""},
          {"h", "5"},
          {"i", ""},
          {"", ""},
          {"cc", ""}}},
        {"wide leaf",
         {"<< /Names [" + wide + "] >>"},
         {{"k00", "0"},
          {"k02", "2"},
          {"k50", "50"},
          {"k98", "98"},
          {"k51", ""},
          {"k", ""},
          {"k99", ""},
          {"j", ""},
          {"l", ""}}},
        {"unsorted leaf: the walk stops at the first greater key",
         {"<< /Names [(b) " + v(1) + "(a) " + v(2) + "(d) " + v(3) + "(c) " + v(4) + "] >>"},
         {{"a", ""}, {"b", "1"}, {"c", ""}, {"d", "3"}}},
        {"a key twice: the first counts",
         {"<< /Names [(a) " + v(1) + "(b) " + v(2) + "(b) " + v(3) + "(c) " + v(4) + "] >>"},
         {{"b", "2"}, {"c", "4"}}},
        {"keys that are no strings are passed over",
         {"<< /Names [(a) " + v(1) + "7 " + v(2) + "/b " + v(3) + "(c) " + v(4) + "(d)] >>"},
         {{"a", "1"}, {"b", ""}, {"c", "4"}, {"d", ""}}},
        {"bytes compare signed: a high byte sorts below ASCII",
         {"<< /Names [(a) " + v(1) + "(\\351) " + v(2) + "] >>"},
         {{"a", "1"}, {"\xE9", ""}}},
        {"limits that lie about their kid",
         {"<< /Kids [5 0 R 6 0 R] >>",
          "<< /Limits [(a) (m)] /Names [(b) " + v(1) + "(x) " + v(2) + "] >>",
          "<< /Limits [(n) (z)] /Names [(c) " + v(3) + "(y) " + v(4) + "] >>"},
         {{"b", "1"}, {"x", ""}, {"c", ""}, {"y", "4"}}},
        {"overlapping limits: the first kid that holds the name is the only one read",
         {"<< /Kids [5 0 R 6 0 R] >>", "<< /Limits [(a) (m)] /Names [(c) " + v(1) + "] >>",
          "<< /Limits [(b) (z)] /Names [(d) " + v(2) + "(x) " + v(3) + "] >>"},
         {{"c", "1"}, {"d", ""}, {"x", "3"}}},
        {"reversed limits in between: the kids' highest names are out of order",
         {"<< /Kids [5 0 R 6 0 R 7 0 R] >>", "<< /Limits [(a) (m)] /Names [(c) " + v(1) + "] >>",
          "<< /Limits [(z) (b)] /Names [(b) " + v(2) + "] >>",
          "<< /Limits [(c) (d)] /Names [(c) " + v(3) + "(d) " + v(4) + "] >>"},
         {{"c", "1"}, {"b", ""}, {"d", ""}}},
        {"kids in reverse, reversed limits, kids without limits",
         {"<< /Kids [5 0 R 6 0 R 7 0 R 8 0 R] >>",
          "<< /Limits [(m) (p)] /Names [(n) " + v(1) + "] >>", "<< /Names [(b) " + v(2) + "] >>",
          "<< /Limits [(f) (c)] /Names [(d) " + v(3) + "] >>",
          "<< /Limits [(a) (e)] /Names [(b) " + v(4) + "(d) " + v(5) + "] >>"},
         {{"n", "1"}, {"b", "4"}, {"d", "5"}}},
        {"loops: a kid that is its own node, and one that leads back to the root",
         {"<< /Limits [(a) (z)] /Kids [5 0 R 6 0 R] >>", "<< /Limits [(a) (f)] /Kids [5 0 R] >>",
          "<< /Limits [(g) (z)] /Kids [4 0 R] >>"},
         {{"b", ""}, {"h", ""}}},
        {"a node with both Names and Kids is a leaf",
         {"<< /Names [(a) " + v(1) + "] /Kids [5 0 R] >>",
          "<< /Limits [(a) (z)] /Names [(q) " + v(2) + "] >>"},
         {{"a", "1"}, {"q", ""}}},
    };
    // With kids in reverse, b is found in kid 8 with value 4, not in kid 6 with value 2, so a kid
    // without limits is passed over, and kid 7's reversed limits, f to c, hold neither b nor d. In
    // the loops case, b enters node 5, whose only kid is itself, and h goes through node 6 back to
    // the root; both come back empty.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The nodes follow the catalog, the root and one page, so the first node is object 4, the
        // tree the catalog's Names Dests entry names.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page("2 0 R")};
        objects.insert(objects.end(), k.nodes.begin(), k.nodes.end());
        auto o = openPdf(test::makePdf(objects));
        ASSERT_TRUE(o->doc->isOk());
        // Twice: what the first look-ups learned of the tree changes nothing.
        for (int round = 0; round < 2; ++round) {
            for (const auto& [name, top] : k.lookUps) {
                SCOPED_TRACE(name);
                GString n(name);
                const std::optional<LinkDest> dest = o->catalog()->findDest(&n);
                // The found value is read back as its top in int form, and a missing destination
                // compares as the empty string.
                EXPECT_EQ(dest ? std::to_string(static_cast<int>(dest->getTop())) : "", top);
            }
        }
    }
}

// A leaf that was in order and is changed afterwards is read as it is now.
TEST(CatalogTest, NameTreeLookUpsSeeTheTreeChange) {
    auto o = openPdf(test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page("2 0 R"),
        "<< /Names [(b) [3 0 R /FitH 1] (d) [3 0 R /FitH 2]] >>",
    }));
    ASSERT_TRUE(o->doc->isOk());
    Catalog* c = o->catalog();
    GString d("d");
    // This first look-up succeeds, so anything it kept of the leaf would show in the later ones.
    ASSERT_TRUE(c->findDest(&d));
    // (e) in front: the walk now stops there before reaching (d).
    Object* names = o->doc->getXRef()->fetch(4)->dictGet("Names");
    Object* value = Object::makeArray(nullptr);
    value->arrayInsert(Object::makeRef(nullptr, 3, 0, o->doc->getXRef()));
    value->arrayInsert(Object::makeName(nullptr, "FitH"));
    value->arrayInsert(Object::makeInt(nullptr, 3));
    // Inserting at 0 and then 1 leaves Names as (e), its value, (b), its value, (d), its value.
    ASSERT_TRUE(names->arrayInsert(Object::makeString(nullptr, new GString("e")), 0));
    ASSERT_TRUE(names->arrayInsert(value, 1));
    EXPECT_FALSE(c->findDest(&d));
    GString e("e");
    // The new entry is found, with its top of 3.
    const std::optional<LinkDest> found = c->findDest(&e);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getTop(), 3);
}

TEST(CatalogTest, DestinationArraysGiveKindPositionAndZoom) {
    struct Case {
        const char* array;
        const char* dest;  // "" when not usable; the page is the unresolved 0
    };
    // Page references cannot resolve in a file holding only a catalog, so every usable case shows
    // page 0. A bare integer such as 5 is kept as an index, and a negative one is rejected. A null
    // or missing parameter is left unchanged, but a parameter of the wrong type, or a FitR short
    // of four numbers, makes the whole destination unusable. Extra operands, as in [3 0 R /FitB
    // 99], are ignored.
    const Case cases[] = {
        {"[3 0 R /XYZ 10 20 1.5]", "0 XYZ left 10 top 20 zoom 1.5"},
        {"[3 0 R /XYZ null 20 null]", "0 XYZ top 20"},
        {"[3 0 R /XYZ 10 null 0]", "0 XYZ left 10"},  // zoom 0 keeps the zoom
        {"[3 0 R /XYZ]", "0 XYZ"},
        {"[3 0 R /XYZ (left) 1 1]", ""},
        {"[3 0 R /Fit]", "0 Fit"},
        {"[3 0 R /FitB 99]", "0 FitB"},
        {"[3 0 R /FitH 5.5]", "0 FitH top 5.5"},
        {"[3 0 R /FitH]", "0 FitH"},
        {"[3 0 R /FitBH null]", "0 FitBH"},
        {"[3 0 R /FitH /top]", ""},
        {"[3 0 R /FitV 8]", "0 FitV left 8"},
        {"[3 0 R /FitBV 9]", "0 FitBV left 9"},
        {"[3 0 R /FitR 1 2 3 4]", "0 FitR 1 2 3 4"},
        {"[3 0 R /FitR 1 2 3]", ""},
        {"[3 0 R /FitR 1 2 3 null]", ""},
        {"[5 /Fit]", "0 Fit"},
        {"[-1 /Fit]", ""},
        {"[(page) /Fit]", ""},
        {"[3 0 R /Zoom]", ""},
        {"[3 0 R]", ""},
        {"[]", ""},
        {"(not an array)", ""},
    };
    test::XRefDoc doc(test::makePdf({"<</Type /Catalog>>"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        Retained<Object> list = parsedList(doc.xref.get(), c.array);
        ASSERT_EQ(list->arrayLength(), 1);
        // Built straight from the array, with no catalog to turn the page into a number.
        const LinkDest dest(list->arrayGet(0));
        EXPECT_EQ(dest.isOk() ? describeDest(dest) : "", c.dest);
    }
    // A reference keeps its object and generation numbers, while an integer keeps its index
    // instead.
    Retained<Object> list = parsedList(doc.xref.get(), "[3 0 R /Fit] [4 /Fit]");
    const LinkDest byRef(list->arrayGet(0));
    EXPECT_TRUE(byRef.isPageRef());
    EXPECT_EQ(byRef.getPageRefNum(), 3);
    EXPECT_EQ(byRef.getPageRefGen(), 0);
    const LinkDest byIndex(list->arrayGet(1));
    EXPECT_FALSE(byIndex.isPageRef());
    EXPECT_EQ(byIndex.getPageIndex(), 4);
    EXPECT_FALSE(LinkDest(nullptr).isOk());
}

TEST(CatalogTest, FindFontLooksInFormPagesThenTheBuiltInFont) {
    // Object 3 is page 1, with no Resources of its own; it inherits the root's, which hold only
    // the image 9. Object 4, page 2, has the font F2. Object 5, page 3, has Resources by reference
    // to 8, which holds no fonts. The form's default resources hold Helv.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /DR << /Font << /Helv 6 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 "
        "/Resources << /XObject << /Im1 9 0 R >> >> >>",
        page("2 0 R"),
        page("2 0 R", "/Resources << /Font << /F2 7 0 R >> >>"),
        page("2 0 R", "/Resources 8 0 R"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        "<< /ProcSet [/PDF] >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream",
    };
    struct Case {
        const char* name;
        int pageNum;
        int foundObj;  // object number of the font; 0 the new built-in one, -1 none
        int storedOn;  // page whose own or inherited resources get the new font
    };
    // F2 sits only in page 2's resources yet is found when asking from page 1. Page numbers 0 and
    // 99, outside the document, put the new font on page 1. The lowercase name also makes the
    // built-in font, and it is stored under the name as asked.
    const std::vector<Case> cases = {
        {"Helv", 1, 6, 0},
        {"F2", 1, 7, 0},
        {"Missing-Font", 1, -1, 0},
        // Page 1 inherits its resources: the font goes there, next to the
        // inherited image, rather than into new resources hiding it.
        {"AdobeSongStd-Light", 0, 0, 1},
        {"adobesongstd-light", 99, 0, 1},
        // Page 3 has its own resources without fonts.
        {"AdobeSongStd-Light", 3, 0, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " on " + std::to_string(k.pageNum));
        // Each case opens its own copy, since making the built-in font changes the document.
        auto o = openPdf(
            test::makePdf(std::vector<std::string>(std::begin(objects), std::end(objects))));
        ASSERT_TRUE(o->doc->isOk());
        Catalog* c = o->catalog();
        // The count of xref entries before the call is the object number the new font must get.
        const int entriesBefore = o->doc->getXRef()->getNumEntries();
        Object* font = c->findFont(k.name, k.pageNum);
        if (k.foundObj < 0) {
            EXPECT_EQ(font, nullptr);
            // A failed look-up leaves the document unmodified.
            EXPECT_EQ(o->doc->getModCount(), 0);
            continue;
        }
        ASSERT_NE(font, nullptr);
        if (k.foundObj > 0) {
            EXPECT_EQ(font->getObjNum(), k.foundObj);
            // Finding an existing font modifies nothing.
            EXPECT_EQ(o->doc->getModCount(), 0);
            continue;
        }
        // The built-in font: a new indirect object of the document.
        EXPECT_EQ(font->getObjNum(), entriesBefore);
        // The checks that follow pin the built-in font's dictionary, its one descendant and its
        // descriptor to the values it is made with.
        EXPECT_TRUE(font->dictGet("Subtype")->isNameNamed("Type0"));
        EXPECT_TRUE(font->dictGet("BaseFont")->isNameNamed("AdobeSongStd-Light"));
        EXPECT_TRUE(font->dictGet("Encoding")->isNameNamed("UniGB-UCS2-H"));
        Object* cid = font->dictGet("DescendantFonts")->arrayGet(0);
        EXPECT_TRUE(cid->dictGet("Subtype")->isNameNamed("CIDFontType0"));
        EXPECT_EQ(cid->dictGet("DW")->getInt(), 1000);
        GString* ordering = cid->dictGet("CIDSystemInfo")->dictGet("Ordering")->getString();
        ASSERT_NE(ordering, nullptr);
        EXPECT_STREQ(ordering->getCString(), "GB1");
        // The Ordering string keeps its hex flag set.
        EXPECT_EQ(ordering->getHexFlag(), 1);
        EXPECT_EQ(cid->dictGet("FontDescriptor")->dictGet("Flags")->getInt(), 34);
        EXPECT_EQ(cid->dictGet("W")->arrayLength(), 28);

        Page* target = c->getPage(k.storedOn);
        Object* res = target->getDict()->dictGet("Resources");
        // Page 3's Resources is a reference rather than a direct dictionary, and page 1 has none
        // of its own, so both fall back to getResourceDict.
        if (!res->isDict()) res = target->getResourceDict();
        EXPECT_EQ(res->dictGet("Font")->dictGet(k.name), font);
        // The image inherited by page 1 must still be reachable after the font is added.
        EXPECT_TRUE(
            c->getPage(1)->getResourceDict()->dictGet("XObject")->dictGet("Im1")->isStream());
        // Asked again, the stored font is found in the page resources.
        EXPECT_EQ(c->findFont(k.name, k.pageNum), font);
    }
}

}  // namespace
}  // namespace quillon
