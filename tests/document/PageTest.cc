// Pages: boxes with inheritance and clipping and the rotation, checked against
// pdfinfo on small files made here; resources and contents; the page ID and
// its survival of a save and a reopen; the default matrix; the viewer hook.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "core/pdf/edit/ObjectText.h"
#include "document/Page.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

// An open document over bytes that it keeps alive, with its pages found by a
// walk of the page tree (each page dictionary once).
struct Doc : test::XRefDoc {
    // Builds the document over the given bytes and finds its pages at once, so every test can
    // index doc.pages straight after construction; the viewer, when given, is handed to the
    // document for its notices.
    explicit Doc(std::string pdf, TPDFViewer* viewer = nullptr)
        : XRefDoc(std::move(pdf), nullptr, viewer) {
        findPages();
    }
    // Same as above for a file on disk; the pages are found the same way.
    explicit Doc(const std::filesystem::path& file) : XRefDoc(file) { findPages(); }
    // Pages get numbers 1, 2, 3 in the order the depth-first walk meets them, which is the
    // document's page order; the seen set is fresh for each search.
    void findPages() {
        std::set<Object*> seen;
        walk(catalog()->dictGet("Pages"), seen, 0);
    }
    // Each Kids entry is either a Page (Type named Page) or another node to descend into, whatever
    // its Type says. The seen set makes a kid listed twice, or reached again through a cycle,
    // count once. The Page gets the unfetched reference from arrayGetNF and no dictionary, so it
    // fetches its own dictionary from the xref.
    void walk(Object* node, std::set<Object*>& seen, int depth) {
        Object* kids = node->dictGet("Kids");
        // The depth test sits in the loop condition: a node at depth 32 has none of its kids
        // visited, which bounds the recursion on very deep trees.
        for (int i = 0; depth < 32 && i < kids->arrayLength(); ++i) {
            Object* kid = kids->arrayGet(i);
            // insert().second is false when the kid was already seen, so it is skipped; kids that
            // are no dictionary are skipped too.
            if (!kid->isDict() || !seen.insert(kid).second) continue;
            if (kid->dictGet("Type")->isNameNamed("Page"))
                pages.push_back(std::make_unique<Page>(xref.get(),
                                                       static_cast<int>(pages.size()) + 1,
                                                       kids->arrayGetNF(i), nullptr, nullptr));
            else
                walk(kid, seen, depth + 1);
        }
    }

    // Members are destroyed before base classes, so the pages, which point into the xref, are
    // released while the document still exists.
    std::vector<std::unique_ptr<Page>> pages;  // go before the document
};

// Two decimals match the text pdfinfo prints, and comparing text avoids exact float equality; for
// example a box ending at 250.5 prints as "250.50".
std::string boxText(const PDFRectangle& b) {
    char t[96];
    std::snprintf(t, sizeof t, "%.2f %.2f %.2f %.2f", b.x1, b.y1, b.x2, b.y2);
    return t;
}

// Writes the bytes to a temporary file, runs pdfinfo over pages 1 to 1000, and compares each
// page's rotation and five boxes with ours. The page counts must agree first; a failed ASSERT ends
// only this helper, and the caller goes on.
void expectSameAsPdfinfo(const std::string& pdf, Doc& doc) {
    test::TempDir dir;
    test::writeFile(dir / "p.pdf", pdf);
    const test::PdfinfoPages seen = test::pdfinfoPages(dir / "p.pdf", 1, 1000);
    EXPECT_EQ(seen.run.exitCode, 0) << seen.run.err;
    ASSERT_EQ(seen.pages.size(), doc.pages.size());
    // Page numbers from pdfinfo are 1-based and must fall within our pages before they are used as
    // an index.
    for (const auto& [n, lines] : seen.pages) {
        ASSERT_GE(n, 1);
        ASSERT_LE(static_cast<size_t>(n), doc.pages.size());
        const Page& p = *doc.pages[static_cast<size_t>(n - 1)];
        SCOPED_TRACE("page " + std::to_string(n));
        // The rotation is compared as decimal text, so ours must already be normalised to 0, 90,
        // 180 or 270.
        EXPECT_EQ(seen.line(n, "rot"), std::to_string(p.getRotate()));
        const std::map<std::string, const PDFRectangle*> ours = {{"MediaBox", p.getMediaBox()},
                                                                 {"CropBox", p.getCropBox()},
                                                                 {"BleedBox", p.getBleedBox()},
                                                                 {"TrimBox", p.getTrimBox()},
                                                                 {"ArtBox", p.getArtBox()}};
        // Every box must appear in pdfinfo's lines for the page; a missing one fails by name
        // before its value is read.
        for (const auto& [name, box] : ours) {
            ASSERT_TRUE(lines.count(name)) << name;
            EXPECT_EQ(boxText(*box), lines.at(name)) << name;
        }
    }
}

// ---- Boxes and rotation -------------------------------------------------------

// One page below two Pages nodes; each level may carry attributes.
struct BoxCase {
    const char* name;
    const char* root;  // extra entries of the root Pages node (object 2)
    const char* mid;   // of the middle Pages node (object 3)
    const char* page;  // of the page (object 4)
    // Expected MediaBox; 0 0 612 792 wherever no readable MediaBox is found on the page or its
    // ancestors.
    PDFRectangle media;
    // Expected CropBox after inheritance and clipping to the MediaBox.
    PDFRectangle crop;
    // Expected isCropped(). In these cases it is true wherever a CropBox array appears on the page
    // or an ancestor, even the one of three numbers.
    bool ownCrop;
    // Expected getRotate(), normalised: -90 gives 270, 450 gives 90.
    int rotate;
    // Parent of the middle node; "4 0 R" points it back at the page, closing a loop.
    const char* midParent = "2 0 R";
    // Extra text for the root node, such as a Parent entry; empty for none.
    const char* rootParent = "";
    // pdfinfo reads a few malformed or unusual trees by other rules: it does
    // not inherit BleedBox, TrimBox and ArtBox, keeps an inherited box when
    // the page's own is unreadable, and resets a CropBox wider or higher than
    // the MediaBox to the MediaBox in that direction instead of clipping it.
    bool asPdfinfo = true;
};

// Cases are filled positionally, and the last three fields keep their defaults unless given. For
// example, "CropBox partly outside" clips [-50 20 350 500] to the MediaBox [0 0 300 400], giving 0
// 20 300 400. pdfinfo resets both directions instead, so that case skips the comparison. The test
// below uses index 12, so the order of the entries matters.
const BoxCase kBoxCases[] = {
    {"no MediaBox anywhere", "", "", "", {0, 0, 612, 792}, {0, 0, 612, 792}, false, 0},
    {"reversed MediaBox",
     "",
     "",
     "/MediaBox [612 792 0 0]",
     {0, 0, 612, 792},
     {0, 0, 612, 792},
     false,
     0},
    {"CropBox of three numbers",
     "",
     "",
     "/MediaBox [0 0 300 400] /CropBox [10 10 100]",
     {0, 0, 300, 400},
     {0, 0, 300, 400},
     true,
     0},
    {"CropBox larger than MediaBox",
     "",
     "",
     "/MediaBox [0 0 300 400] /CropBox [-50 -20 350 500]",
     {0, 0, 300, 400},
     {0, 0, 300, 400},
     true,
     0},
    {"CropBox partly outside",
     "",
     "",
     "/MediaBox [0 0 300 400] /CropBox [-50 20 350 500]",
     {0, 0, 300, 400},
     {0, 20, 300, 400},
     true,
     0,
     "2 0 R",
     "",
     false},
    {"CropBox inside on one side",
     "",
     "",
     "/MediaBox [0 0 300 400] /CropBox [-50 20 250 390]",
     {0, 0, 300, 400},
     {0, 20, 250, 390},
     true,
     0},
    {"inherited from both levels",
     "/MediaBox [0 0 500 700] /Rotate 90",
     "/CropBox [10 20 400 600]",
     "",
     {0, 0, 500, 700},
     {10, 20, 400, 600},
     true,
     90},
    {"own entries win over inherited",
     "/MediaBox [0 0 500 700] /Rotate 90",
     "/MediaBox [0 0 100 100]",
     "/MediaBox [0 0 200 250.5] /Rotate 180",
     {0, 0, 200, 250.5},
     {0, 0, 200, 250.5},
     false,
     180},
    {"Rotate -90", "", "", "/Rotate -90", {0, 0, 612, 792}, {0, 0, 612, 792}, false, 270},
    {"Rotate 450", "", "", "/Rotate 450", {0, 0, 612, 792}, {0, 0, 612, 792}, false, 90},
    {"Rotate -450 inherited",
     "/Rotate -450",
     "",
     "",
     {0, 0, 612, 792},
     {0, 0, 612, 792},
     false,
     270},
    {"a real Rotate is not an integer",
     "/Rotate 90",
     "",
     "/Rotate 180.0",
     {0, 0, 612, 792},
     {0, 0, 612, 792},
     false,
     90},
    {"bleed, trim and art boxes clipped",
     "/BleedBox [-10 -10 900 900]",
     "/TrimBox [20 30 40 50]",
     "/MediaBox [0 0 300 400] /ArtBox [250 350 500 600]",
     {0, 0, 300, 400},
     {0, 0, 300, 400},
     false,
     0,
     "2 0 R",
     "",
     false},
    {"MediaBox entry that is not four numbers",
     "/MediaBox [0 0 100 100]",
     "",
     "/MediaBox [0 0 (x) 5]",
     {0, 0, 612, 792},
     {0, 0, 612, 792},
     false,
     0,
     "2 0 R",
     "",
     false},
    {"referenced box arrays",
     "/MediaBox 5 0 R",
     "",
     "/CropBox 6 0 R",
     {0, 0, 300, 300},
     {5, 5, 200, 200},
     true,
     0},
    {"wrong-typed entries below hide nothing",
     "/MediaBox [0 0 500 700] /Rotate 90",
     "/MediaBox (x) /Rotate (y)",
     "/CropBox /None /Rotate null",
     {0, 0, 500, 700},
     {0, 0, 500, 700},
     false,
     90},
    // Parent links that loop: the lookup ends, the defaults hold.
    {"Parent chain that loops", "", "", "", {0, 0, 612, 792}, {0, 0, 612, 792}, false, 0, "4 0 R"},
    {"root whose Parent is the page",
     "/MediaBox [0 0 10 20]",
     "",
     "",
     {0, 0, 10, 20},
     {0, 0, 10, 20},
     false,
     0,
     "2 0 R",
     "/Parent 4 0 R"},
};

// The object numbers are fixed: catalog 1, root 2, middle 3, page 4, and the arrays 5 and 6 that
// the "referenced box arrays" case points to. Each field is pasted raw into the dictionary text,
// so it must be valid dictionary entries or empty.
std::string boxCasePdf(const BoxCase& c) {
    return test::makeNumberedPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + c.root + " " + c.rootParent +
                " >>"},
        {3, std::string("<< /Type /Pages /Kids [4 0 R] /Count 1 /Parent ") + c.midParent + " " +
                c.mid + " >>"},
        {4, std::string("<< /Type /Page /Parent 3 0 R ") + c.page + " >>"},
        {5, "[0 0 300 300]"},
        {6, "[5 5 200 200]"},
    });
}

// Each case builds its own document. An ASSERT here stops the whole loop at the first case that
// fails it, and the trace names that case.
TEST(PageBoxes, ReadWithInheritanceClippingAndRotation) {
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = boxCasePdf(c);
        Doc doc(pdf);
        ASSERT_EQ(doc.pages.size(), 1u);
        const Page& p = *doc.pages[0];
        EXPECT_EQ(boxText(*p.getMediaBox()), boxText(c.media));
        EXPECT_EQ(boxText(*p.getCropBox()), boxText(c.crop));
        EXPECT_EQ(p.isCropped(), c.ownCrop);
        EXPECT_EQ(p.getRotate(), c.rotate);
        // The derived sizes must follow the boxes: for "own entries win over inherited", the width
        // is 200 - 0 = 200 and the crop height is 250.5.
        EXPECT_DOUBLE_EQ(p.getMediaWidth(), c.media.x2 - c.media.x1);
        EXPECT_DOUBLE_EQ(p.getCropHeight(), c.crop.y2 - c.crop.y1);
        if (c.asPdfinfo) expectSameAsPdfinfo(pdf, doc);
    }
}

TEST(PageBoxes, ClippedBoxesKeepTheirInsidePart) {
    // The root's BleedBox [-10 -10 900 900] is inherited and clipped to 0 0 300 400. The middle
    // node's TrimBox lies inside and is kept. The page's ArtBox [250 350 500 600] keeps only 250
    // 350 300 400.
    const std::string pdf = boxCasePdf(kBoxCases[12]);
    // Guards the index above against a reordered table.
    ASSERT_STREQ(kBoxCases[12].name, "bleed, trim and art boxes clipped");
    Doc doc(pdf);
    const Page& p = *doc.pages[0];
    EXPECT_EQ(boxText(*p.getBleedBox()), boxText({0, 0, 300, 400}));
    EXPECT_EQ(boxText(*p.getTrimBox()), boxText({20, 30, 40, 50}));
    EXPECT_EQ(boxText(*p.getArtBox()), boxText({250, 350, 300, 400}));
}

TEST(PageBoxes, ManyPagesAgreeWithPdfinfo) {
    // Several pages under mixed nodes, each with its own mix of entries.
    const std::string pdf = test::makeNumberedPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2,
         "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 4 /MediaBox [0 0 595 842] "
         "/Rotate 270 >>"},
        {3, "<< /Type /Page /Parent 2 0 R >>"},
        {4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [1 2 3 4] >>"},
        {5, "<< /Type /Page /Parent 4 0 R /Rotate 0 /TrimBox [0 0 100 100] >>"},
        {6, "<< /Type /Page /Parent 4 0 R /MediaBox [100 100 0 0] /BleedBox [5 5 50 50] >>"},
        {7,
         "<< /Type /Page /Parent 2 0 R /MediaBox [-100 -100 100 100] /CropBox [-200 0 0 "
         "200] /Rotate 90 >>"},
    });
    Doc doc(pdf);
    // Walk order gives objects 3, 5, 6 and 7 as pages 1 to 4, since 5 and 6 sit under node 4
    // between 3 and 7.
    ASSERT_EQ(doc.pages.size(), 4u);
    expectSameAsPdfinfo(pdf, doc);
}

// ---- Resources, contents and the page's own entries ---------------------------

TEST(PageAttributes, ResourcesInheritContentsAndOwnEntriesDoNot) {
    // The root carries Resources, Group and Contents, which lets the test tell the one inherited
    // entry (Resources) from those read only from the page itself.
    const std::string pdf = test::makeNumberedPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2,
         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Font << /F1 "
         "6 0 R >> >> /Group << /S /Transparency >> /Contents 7 0 R >>"},
        {3,
         "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Metadata 8 0 R /Group << /S "
         "/Transparency /CS /DeviceRGB >> /LastModified (D:20240101) /PieceInfo << >> "
         "/BoxColorInfo << >> /SeparationInfo << /Pages [] >> >>"},
        {4,
         "<< /Type /Page /Parent 2 0 R /Contents [7 0 R 7 0 R] /Resources << /Font << /F2 "
         "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >> /F3 9 >> >> >>"},
        {5, "<< /Type /Page /Parent 2 0 R /Resources [1 2] >>"},
        {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {7, "<< /Length 3 >>\nstream\nq Q\nendstream"},
        {8, "<< /Type /Metadata /Length 0 >>\nstream\n\nendstream"},
    });
    Doc doc(pdf);
    ASSERT_EQ(doc.pages.size(), 3u);
    Page& a = *doc.pages[0];
    Page& b = *doc.pages[1];
    Page& c = *doc.pages[2];

    // Page a's own Contents reference is followed to the stream in object 7.
    EXPECT_TRUE(a.getContents()->isStream());
    EXPECT_TRUE(a.getMetadata()->isStream());
    // Page a's own Group, which has CS; the root's Group has none.
    EXPECT_TRUE(a.getGroup()->dictGet("CS")->isNameNamed("DeviceRGB"));
    EXPECT_TRUE(a.getLastModified()->isString());
    EXPECT_TRUE(a.getPieceInfo()->isDict());
    EXPECT_TRUE(a.getBoxColorInfo()->isDict());
    EXPECT_TRUE(a.getSeparationInfo()->isDict());
    // Inherited resources; the page's own Resources/Font is what fonts are
    // looked up in, so the inherited F1 is not found there.
    EXPECT_TRUE(a.getResourceDict()->dictGet("Font")->dictGet("F1")->isDict());
    EXPECT_TRUE(a.findFontResource("F1")->isNull());

    // Page b's array of two references is given as the array itself, even though both name the
    // same stream.
    EXPECT_TRUE(b.getContents()->isArray());
    EXPECT_EQ(b.getContents()->arrayLength(), 2);
    EXPECT_TRUE(b.getGroup()->isNull()) << "Group is not inherited";
    EXPECT_TRUE(b.getMetadata()->isNull());
    // F2 is a dictionary written inline in the page's Font dictionary; F3 is the integer 9, which
    // findFontResource does not accept.
    EXPECT_TRUE(b.findFontResource("F2")->isDict());
    EXPECT_TRUE(b.findFontResource("F3")->isNull()) << "not a dictionary";
    EXPECT_TRUE(b.findFontResource("F9")->isNull());

    // Resources that are no dictionary are passed over for the inherited ones.
    EXPECT_TRUE(c.getContents()->isNull()) << "Contents is not inherited";
    // The Resources array [1 2] on page c makes getResourceDict fall back to the root's
    // dictionary.
    EXPECT_TRUE(c.getResourceDict()->dictGet("Font")->isDict());
    // As for page a, the inherited fonts are not what findFontResource searches.
    EXPECT_TRUE(c.findFontResource("F1")->isNull());
    // getNum is the number the walk gave: page c is the third Kids entry.
    EXPECT_EQ(c.getNum(), 3);
    EXPECT_TRUE(c.getRef()->isRef());
    // getRef is the Kids reference itself, so it names object 5.
    EXPECT_EQ(c.getRef()->getRefNum(), 5);
    // The page's dictionary is the same object the xref holds for 5, compared by pointer.
    EXPECT_EQ(c.getDict(), doc.xref->fetch(5));
}

// ---- Inherited resources ----------------------------------------------------

// One page below two Pages nodes, as for the boxes; each level may carry
// Resources. Each level's fonts name a base font of their own, so the one a
// page is given tells which level it came from.
struct ResourcesCase {
    const char* name;
    const char* root;  // extra entries of the root Pages node (object 2)
    const char* mid;   // of the middle Pages node (object 3)
    const char* page;  // of the page (object 4)
    const char* font;  // base font of the resources the page gets; "" for none
    // Parent of the middle node: "4 0 R" loops back to the page, "9 0 R" names no object, and "5 0
    // R" is an array.
    const char* midParent = "2 0 R";
    // pdffonts lists the fonts of the resources a page gets; it is asked only
    // about trees it reads as we do.
    bool asPdffonts = true;
};

// The argument is joined by string-literal concatenation, so it must be a literal; each level gets
// one font named F whose BaseFont marks that level.
#define QF_RES(base) \
    "/Resources << /Font << /F << /Type /Font /Subtype /Type1 /BaseFont /" base " >> >> >>"
// An empty font means no resource dictionary reaches the page. Where the Parent chain breaks or
// loops before the root, the root's Helvetica is never found. "Parent loop, resources on the way"
// still finds the middle node's Times-Roman before the loop.
const ResourcesCase kResourcesCases[] = {
    {"own Resources", QF_RES("Helvetica"), "", QF_RES("Courier"), "Courier"},
    {"on the grandparent only", QF_RES("Helvetica"), "", "", "Helvetica"},
    {"the parent's over the grandparent's", QF_RES("Helvetica"), QF_RES("Times-Roman"), "",
     "Times-Roman"},
    {"an array on the page hides nothing", QF_RES("Helvetica"), "", "/Resources [1 2]",
     "Helvetica"},
    {"a reference to an array hides nothing", QF_RES("Helvetica"), "", "/Resources 5 0 R",
     "Helvetica"},
    {"none anywhere", "", "", "", ""},
    {"Parent loop without resources", QF_RES("Helvetica"), "", "", "", "4 0 R", false},
    {"Parent loop, resources on the way", QF_RES("Helvetica"), QF_RES("Times-Roman"), "",
     "Times-Roman", "4 0 R", false},
    {"Parent that is missing", QF_RES("Helvetica"), "", "", "", "9 0 R", false},
    {"Parent that is no dictionary", QF_RES("Helvetica"), "", "", "", "5 0 R", false},
};
#undef QF_RES

// The base fonts pdffonts lists for page 1.
std::vector<std::string> pdffontsNames(const std::filesystem::path& file) {
    // Only page 1 is listed, the one page of these files.
    const test::CommandResult r =
        test::runCommand({"pdffonts", "-f", "1", "-l", "1", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Rows start after the line of dashes under the header. Each non-empty line after it is a
    // font, named by its text up to the first space.
    std::vector<std::string> names;
    bool rows = false;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        const std::string line = r.out.substr(at, end - at);
        // end + 1 may pass the end of the text, which ends the loop.
        at = end + 1;
        if (rows && !line.empty()) names.push_back(line.substr(0, line.find(' ')));
        // rfind at position 0 is a starts-with test; rows is set after the push, so the dashes
        // line is never taken as a font.
        if (line.rfind("---", 0) == 0) rows = true;
    }
    return names;
}

TEST(PageAttributes, ResourcesComeFromTheNearestLevelThatHasADictionary) {
    for (const ResourcesCase& c : kResourcesCases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = test::makeNumberedPdf({
            {1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + c.root + " >>"},
            {3, std::string("<< /Type /Pages /Kids [4 0 R] /Count 1 /Parent ") + c.midParent + " " +
                    c.mid + " >>"},
            {4,
             std::string("<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] ") + c.page + " >>"},
            {5, "[0 0 300 300]"},
        });
        Doc doc(pdf);
        ASSERT_EQ(doc.pages.size(), 1u);
        Object* res = doc.pages[0]->getResourceDict();
        Object* base = res->dictGet("Font")->dictGet("F")->dictGet("BaseFont");
        // *c.font != 0 tests for a non-empty name: a resource dictionary must exist exactly when a
        // font is expected.
        EXPECT_EQ(res->isDict(), *c.font != 0);
        // A lookup that misses gives no name, which compares as the empty string.
        EXPECT_EQ(base->isName() ? std::string(base->getName()) : std::string(), c.font);
        if (c.asPdffonts) {
            test::TempDir dir;
            test::writeFile(dir / "p.pdf", pdf);
            const std::vector<std::string> theirs = pdffontsNames(dir / "p.pdf");
            // Only the first font pdffonts lists is compared; an empty list stands for none.
            EXPECT_EQ(theirs.empty() ? std::string() : theirs[0], c.font);
        }
    }
}

// The Contents are on the page and the Resources are inherited through a reference, so both reads
// go through the xref.
TEST(PageAttributes, ContentsAndResourcesAreReadOnFirstUseAndKeptFromThen) {
    const std::string pdf = test::makeNumberedPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 6 0 R >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
        {4, "<< /Length 3 >>\nstream\nq Q\nendstream"},
        {5, "<< /Length 3 >>\nstream\nq Q\nendstream"},
        {6, "<< /ProcSet [/PDF] >>"},
    });
    Doc doc(pdf);
    ASSERT_EQ(doc.pages.size(), 1u);
    Page& p = *doc.pages[0];
    // Opening a page reads neither its content stream nor its resources.
    EXPECT_EQ(doc.xref->findEntry(4)->obj, nullptr);
    EXPECT_EQ(doc.xref->findEntry(6)->obj, nullptr);
    Object* contents = p.getContents();
    // fetch returns the object cached in the xref, so the equality shows the page holds that same
    // object.
    EXPECT_EQ(contents, doc.xref->fetch(4));
    EXPECT_EQ(p.getResourceDict(), doc.xref->fetch(6));

    // What was read stays what the page gives, as it did when pages were
    // read whole at open, even when the dictionary's entries change under it.
    Object* dict = p.getDict();
    // The Contents are pointed at object 5 and the Resources replaced by a fresh dictionary; the
    // page must not pick up either.
    dict->dictSet("Contents", Object::makeRef(nullptr, 5, 0, doc.xref.get()));
    dict->dictSet("Resources", Object::makeDict(nullptr));
    EXPECT_EQ(p.getContents(), contents);
    EXPECT_EQ(p.getResourceDict(), doc.xref->fetch(6));
}

TEST(PageAttributes, DictionaryGivenOrMissing) {
    const std::string pdf = test::makeNumberedPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
        {4, "42"},
    });
    Doc doc(pdf);
    // Given a dictionary, the reference is not followed.
    Retained<Object> ref(Object::makeRef(nullptr, 4, 0, doc.xref.get()));
    // The given dictionary is used as it is; the reference, which names the integer 42, is only
    // stored.
    Page given(doc.xref.get(), 1, ref.get(), doc.xref->fetch(3), nullptr);
    EXPECT_EQ(given.getDict(), doc.xref->fetch(3));
    EXPECT_DOUBLE_EQ(given.getMediaWidth(), 10);

    // A reference to something that is no dictionary gives a page of defaults.
    Page odd(doc.xref.get(), 1, ref.get(), nullptr, nullptr);
    EXPECT_FALSE(odd.getDict()->isDict());
    EXPECT_DOUBLE_EQ(odd.getMediaHeight(), 792);
    EXPECT_TRUE(odd.getResourceDict()->isNull());
    EXPECT_TRUE(odd.findFontResource("F1")->isNull());
    // Its ID has nowhere to be stored but stays the same.
    const GString* id = odd.getPageID();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->getLength(), 24);
    EXPECT_EQ(odd.getPageID(), id);

    // With neither a reference nor a dictionary, the page's dictionary is the null object.
    Page none(doc.xref.get(), 1, nullptr, nullptr, nullptr);
    EXPECT_TRUE(none.getDict()->isNull());
}

// ---- Page ID ------------------------------------------------------------------

const std::map<int, std::string> kTwoPages = {
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
    {3, "<< /Type /Page /Parent 2 0 R >>"},
    {4, "<< /Type /Page /Parent 2 0 R /ID (kept-as-it-is) >>"},
};

// A new ID is 24 characters of digestAlphabet. The pad character sits at index 64, after the 64
// digits, and may appear only in the last two places.
bool isDigestText(const GString* id) {
    if (!id || id->getLength() != 24) return false;
    // 16 digest bytes make 22 digits and two pad characters.
    for (int i = 0; i < 22; ++i)
        if (!std::strchr(digestAlphabet, id->getChar(i)) || id->getChar(i) == digestAlphabet[64])
            return false;
    return id->getChar(22) == digestAlphabet[64] && id->getChar(23) == digestAlphabet[64];
}

TEST(PageId, MadeOnceStoredAsHexAndKeptWhenPresent) {
    Doc doc(test::makeNumberedPdf(kTwoPages));
    Page& fresh = *doc.pages[0];
    Page& kept = *doc.pages[1];
    // Opening the document and walking its pages makes no edit.
    EXPECT_EQ(doc.xref->getModCount(), 0);

    const GString* id = fresh.getPageID();
    ASSERT_TRUE(isDigestText(id)) << (id ? id->getCString() : "null");
    const std::string first(id->getCString(), 24);
    // The ID returned is the string stored in the dictionary, compared by pointer.
    EXPECT_EQ(fresh.getDict()->dictGet("ID")->getString(), id);
    EXPECT_NE(id->getHexFlag(), 0) << "written as a hexadecimal string";
    EXPECT_GT(doc.xref->getModCount(), 0);
    // Storing the ID marks object 3 as modified, so a save writes it.
    EXPECT_EQ(doc.xref->findEntry(3)->modified, 1);
    // The same text on every later ask, without another edit.
    const int mods = doc.xref->getModCount();
    EXPECT_EQ(std::string(fresh.getPageID()->getCString(), 24), first);
    EXPECT_EQ(doc.xref->getModCount(), mods);

    // Two uppercase hex digits per byte: 24 characters give 48 digits, and three chars hold two
    // digits and the terminator. The serialiser writes "/ID<" with no space between.
    std::string hex;
    for (char ch : first) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(ch));
        hex += two;
    }
    EXPECT_NE(objectToText(fresh.getDict()).find("/ID<" + hex + ">"), std::string::npos)
        << objectToText(fresh.getDict());

    // An ID already there is returned as it is.
    EXPECT_STREQ(kept.getPageID()->getCString(), "kept-as-it-is");
    // A page that already has an ID is not marked modified by the ask.
    EXPECT_EQ(doc.xref->findEntry(4)->modified, 0);
}

TEST(PageId, EveryPageGetsItsOwnId) {
    std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    std::string kids;
    // Objects 3 to 52 are the 50 pages; the Kids text is built in the same loop.
    for (int n = 3; n < 3 + 50; ++n) {
        objects[n] = "<< /Type /Page /Parent 2 0 R >>";
        kids += std::to_string(n) + " 0 R ";
    }
    // The Pages node is written last, once the Kids text is complete.
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count 50 >>";
    Doc doc(test::makeNumberedPdf(objects));
    std::set<std::string> ids;
    for (auto& p : doc.pages) ids.insert(p->getPageID()->getCString());
    EXPECT_EQ(ids.size(), 50u);
}

TEST(PageId, ThreadsAndForkedProcessesNeverShareRandomBytes) {
    // The random bytes behind new IDs are read a block at a time. Pages asked
    // on several threads at once, and a child forked while the block is half
    // used, must still each get IDs no one else gets.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 40;
    std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    std::string kids;
    // 160 pages for the threads plus three for the fork check: 4 * 40 + 3 = 163.
    constexpr int kPages = kThreads * kPerThread + 3;
    for (int n = 3; n < 3 + kPages; ++n) {
        objects[n] = "<< /Type /Page /Parent 2 0 R >>";
        kids += std::to_string(n) + " 0 R ";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    Doc doc(test::makeNumberedPdf(objects));
    ASSERT_EQ(doc.pages.size(), static_cast<size_t>(kPages));

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Thread t asks pages t * 40 to t * 40 + 39, so no two threads ask the same page; the
        // pages vector is only read.
        threads.emplace_back([&doc, t] {
            for (int i = 0; i < kPerThread; ++i) doc.pages[t * kPerThread + i]->getPageID();
        });
    }
    for (auto& t : threads) t.join();
    std::set<std::string> ids;
    // These asks return the IDs stored by the threads, so the set counts what the threads made.
    for (int i = 0; i < kThreads * kPerThread; ++i)
        ids.insert(doc.pages[i]->getPageID()->getCString());
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));

    // This thread's block is in use now; the child's next ID and ours differ.
    Page& before = *doc.pages[kPages - 3];
    Page& inChild = *doc.pages[kPages - 2];
    Page& inParent = *doc.pages[kPages - 1];
    ASSERT_NE(before.getPageID(), nullptr);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The child writes its 24 characters to the pipe and leaves with _exit, which skips the test
    // framework's and static destructors. A null ID or a short write gives exit code 1.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const GString* id = inChild.getPageID();
        const ssize_t n = id ? write(pipeEnds[1], id->getCString(), 24) : 0;
        _exit(n == 24 ? 0 : 1);
    }
    // Closing the parent's write end lets read see end of file if the child dies before writing.
    close(pipeEnds[1]);
    char childId[24];
    ssize_t got = 0;
    // read may return fewer bytes than asked, so it is repeated; a return of 0 or less stops the
    // loop.
    while (got < 24) {
        const ssize_t n =
            read(pipeEnds[0], childId + got, sizeof childId - static_cast<size_t>(got));
        if (n <= 0) break;
        got += n;
    }
    close(pipeEnds[0]);
    int status = 0;
    // The child is reaped before its status and the byte count are checked.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, 24);
    // The parent's next ID, made after the fork, must differ from the one the child made from the
    // same point.
    EXPECT_NE(std::string(childId, 24), std::string(inParent.getPageID()->getCString(), 24));
}

TEST(PageId, SetStoresALiteralString) {
    Doc doc(test::makeNumberedPdf(kTwoPages));
    // Braces are not hex digits, so the stored string must be a literal one, written in
    // parentheses.
    GString text("{given-id}");
    doc.pages[1]->setPageID(&text);
    const GString* id = doc.pages[1]->getPageID();
    EXPECT_STREQ(id->getCString(), "{given-id}");
    EXPECT_EQ(id->getHexFlag(), 0);
    EXPECT_NE(objectToText(doc.pages[1]->getDict()).find("/ID({given-id})"), std::string::npos);
    // A null argument leaves the stored ID in place.
    doc.pages[1]->setPageID(nullptr);
    EXPECT_STREQ(doc.pages[1]->getPageID()->getCString(), "{given-id}");
}

// Appends an incremental update holding every changed object, written by our
// serialiser, to the document's bytes.
std::string withUpdate(const std::string& original, XRef* xref) {
    // Each object marked modified with a loaded value is appended in ascending number order, and
    // its offset is noted. Every object gets a one-entry subsection with generation 0. The
    // trailer's Prev points at the original xref, so a reader finds the unchanged objects there.
    std::string out = original;
    std::map<int, size_t> offsets;
    for (int n = 1; n < xref->getNumEntries(); ++n) {
        XRefEntry* e = xref->findEntry(n);
        if (!e || e->modified != 1 || !e->obj) continue;
        offsets[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + objectToText(e->obj) + "\nendobj\n";
    }
    const size_t start = out.size();
    out += "xref\n";
    char line[32];
    for (const auto& [n, off] : offsets) {
        // Each entry is the standard 20 bytes: a ten-digit offset, a five-digit generation, "n", a
        // space and a newline.
        std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", n, off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(xref->getNumEntries()) + " /Root 1 0 R /Prev " +
           std::to_string(xref->getStartXRefOffset()) + " >>\nstartxref\n" + std::to_string(start) +
           "\n%%EOF\n";
    return out;
}

TEST(PageId, SurvivesSaveAndReopen) {
    const std::string original = test::makeNumberedPdf(kTwoPages);
    std::string saved;
    std::string idText;
    {
        Doc doc(original);
        idText = doc.pages[0]->getPageID()->getCString();
        // Page 2 already has an ID, so this ask must leave it unmarked and out of the update.
        doc.pages[1]->getPageID();
        saved = withUpdate(original, doc.xref.get());
    }
    test::TempDir dir;
    test::writeFile(dir / "saved.pdf", saved);
    EXPECT_TRUE(test::qpdfChecksClean(dir / "saved.pdf"));
    auto shown = test::qpdfShowObject(dir / "saved.pdf", 3);
    // qpdf is expected to show the stored ID in parentheses.
    EXPECT_NE(shown.out.find("/ID (" + idText + ")"), std::string::npos) << shown.out;

    Doc reopened(saved);
    ASSERT_EQ(reopened.pages.size(), 2u);
    EXPECT_STREQ(reopened.pages[0]->getPageID()->getCString(), idText.c_str());
    EXPECT_STREQ(reopened.pages[1]->getPageID()->getCString(), "kept-as-it-is");
    // Reopened IDs are read from the file, so asking them makes no edit.
    EXPECT_EQ(reopened.xref->getModCount(), 0) << "no new ID was made";
}

TEST(PageId, SurvivesEverySaveModeAndReopen) {
    enum Mode { copy, inPlace, fullRewrite };
    // inPlace saves over the file the document was opened from; the other modes write a second
    // file, with or without a full rewrite.
    for (Mode mode : {copy, inPlace, fullRewrite}) {
        SCOPED_TRACE(mode);
        test::TempDir dir;
        const auto original = dir / "original.pdf";
        const auto target = mode == inPlace ? original : dir / "saved.pdf";
        test::writeFile(original, test::makeNumberedPdf(kTwoPages));
        std::string idText;
        {
            Doc doc(original);
            ASSERT_EQ(doc.pages.size(), 2u);
            idText = doc.pages[0]->getPageID()->getCString();
            doc.xref->setFullRewrite(mode == fullRewrite);
            int error = -1;
            // saveDocument returns a positive value on success and fills error otherwise; 1.4 is
            // the version it is given.
            ASSERT_GT(saveDocument(doc.xref.get(), original.string(), target.string(), 1.4, &error),
                      0)
                << error;
        }
        EXPECT_TRUE(test::qpdfChecksClean(target));
        // Saved as a hexadecimal string.
        std::string hex;
        for (char ch : idText) {
            char two[3];
            std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(ch));
            hex += two;
        }
        // The raw file is searched, so the hex string must appear as written.
        EXPECT_NE(test::readFile(target).find("<" + hex + ">"), std::string::npos);

        Doc reopened(target);
        ASSERT_EQ(reopened.pages.size(), 2u);
        EXPECT_STREQ(reopened.pages[0]->getPageID()->getCString(), idText.c_str());
        EXPECT_STREQ(reopened.pages[1]->getPageID()->getCString(), "kept-as-it-is");
        EXPECT_EQ(reopened.xref->getModCount(), 0) << "no new ID was made";
    }
}

// ---- Default matrix -----------------------------------------------------------

TEST(PageMatrix, BoxCornersLandOnTheDeviceRectangle) {
    // Page 3 has a CropBox unlike its MediaBox, and page 4 has its own rotation of 90.
    const std::string pdf = test::makeNumberedPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
        {3,
         "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 210 320] /CropBox [20 40 120 "
         "240] >>"},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [10 20 210 320] /Rotate 90 >>"},
    });
    Doc doc(pdf);
    // The top-left corner of the upright page lands, turned clockwise, here.
    struct Corner {
        double x, y;
    };
    // With upsideDown, device y runs down from the top, and the fractions are of the device width
    // and height. At 90 the top-left corner lands on the top right, (1, 0).
    const std::map<int, Corner> topLeftGoesTo = {
        {0, {0, 0}}, {90, {1, 0}}, {180, {1, 1}}, {270, {0, 1}}};
    for (int pageIndex = 0; pageIndex < 2; ++pageIndex) {
        Page& p = *doc.pages[static_cast<size_t>(pageIndex)];
        // Asked angles out of range are added to the page's rotation and normalised. With page 4's
        // 90, -90 gives 0 and 450 gives 540 % 360 = 180.
        for (int asked : {0, 90, 180, 270, -90, 450}) {
            for (bool media : {true, false}) {
                for (bool upsideDown : {true, false}) {
                    SCOPED_TRACE("page " + std::to_string(pageIndex + 1) + " rotate " +
                                 std::to_string(asked) + (media ? " media" : " crop") +
                                 (upsideDown ? " upside down" : ""));
                    const double hDPI = 144, vDPI = 72;
                    double m[6];
                    p.getDefaultCTM(m, hDPI, vDPI, asked, media, upsideDown);
                    const PDFRectangle& b = media ? *p.getMediaBox() : *p.getCropBox();
                    const int r = ((asked + p.getRotate()) % 360 + 360) % 360;
                    const bool turned = r == 90 || r == 270;
                    // A turned page swaps width and height before scaling by DPI over 72. Page 4's
                    // media box at r = 90 gives w = 300 * 144 / 72 = 600 and h = 200 * 72 / 72 =
                    // 200.
                    const double w = (turned ? b.y2 - b.y1 : b.x2 - b.x1) * hDPI / 72;
                    const double h = (turned ? b.x2 - b.x1 : b.y2 - b.y1) * vDPI / 72;
                    // m is laid out as a b c d e f: x' = a x + c y + e and y' = b x + d y + f.
                    auto map = [&](double x, double y) {
                        return Corner{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
                    };
                    Corner want = topLeftGoesTo.at(r);
                    // Without upsideDown, device y runs up, so the expected fraction is flipped.
                    if (!upsideDown) want.y = 1 - want.y;
                    // The top-left corner of the box is (x1, y2); the opposite corner, (x2, y1),
                    // is checked next.
                    const Corner got = map(b.x1, b.y2);
                    EXPECT_NEAR(got.x, want.x * w, 1e-9);
                    EXPECT_NEAR(got.y, want.y * h, 1e-9);
                    // The opposite corner lands opposite.
                    const Corner far = map(b.x2, b.y1);
                    EXPECT_NEAR(far.x, (1 - want.x) * w, 1e-9);
                    EXPECT_NEAR(far.y, (1 - want.y) * h, 1e-9);
                }
            }
        }
    }
}

// ---- State and the viewer -------------------------------------------------------

TEST(PageState, ReadableFlagLockAndContentNotice) {
    // The recording viewer keeps every call it receives as text.
    test::RecordingViewer viewer;
    Doc doc(test::makeNumberedPdf(kTwoPages), &viewer);
    Page& p = *doc.pages[1];
    EXPECT_TRUE(p.isReadable());
    p.setReadable(false);
    EXPECT_FALSE(p.isReadable());
    // The lock may be entered again by its holder (setReadable inside it).
    p.lock();
    // The lock is already held here, so this checks that the lock can be taken again by its
    // holder.
    p.setReadable(true);
    p.unlock();
    EXPECT_TRUE(p.isReadable());

    // Calls recorded while opening are cleared, so only the notice below is counted.
    viewer.calls.clear();
    // The notice carries the page's current number, so the changed number 7 appears in it.
    p.setNum(7);
    p.notifyChanged();
    EXPECT_EQ(viewer.callsOf("PageContentChanged"),
              std::vector<std::string>{"PageContentChanged 7"});

    Doc quiet(test::makeNumberedPdf(kTwoPages));
    quiet.pages[0]->notifyChanged();  // no viewer: nothing happens
    // A page with no xref, so no document and no viewer either; notifyChanged must still return.
    Page orphan(nullptr, 1, nullptr, nullptr, nullptr);
    orphan.notifyChanged();
}

}  // namespace
}  // namespace quillon
