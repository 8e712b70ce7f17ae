// Annotations: reading (rectangle, flags, border style, the appearance chosen
// from AP, KZP and AS), editing through the object model (saved as an
// incremental update that qpdf finds sound), the page's list with its edits
// and hit test, seal parts and parents, hostile arrays and chains, and the
// annotations of real files against `qpdf --json`.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/AnnotBorderStyle.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PrintOptions.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RenderFixtures.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

const std::string kGreen = "0 1 0 rg 0 0 100 100 re f";

using test::annotatedPagePdf;
using test::formXObject;

std::string rectText(Annot* a) {
    double x1, y1, x2, y2;
    a->getRect(&x1, &y1, &x2, &y2);
    char t[96];
    std::snprintf(t, sizeof t, "%g %g %g %g", x1, y1, x2, y2);
    return t;
}

std::string dashText(const AnnotBorderStyle& s) {
    std::string t;
    for (double d : s.getDash()) {
        if (!t.empty()) t += ' ';
        t += std::to_string(static_cast<int>(d));
    }
    return t;
}

// The annotation dictionary (object 4) of each case is read on a page that
// also holds the streams 5 (AP), 6 (KZP) and 7 (Off).
TEST(Annot, ReadsRectangleFlagsBorderAndAppearance) {
    struct Case {
        std::string dict;
        std::string rect;
        int flags;
        int borderType;
        double width;
        std::string dash;
        double blue;     // the colour's third component
        int appearance;  // object number, 0 for none
    };
    const Case cases[] = {
        {"/Rect [100 200 50 20]", "50 20 100 200", 0, annotBorderSolid, 1, "", 1, 0},
        {"/Rect [0 0 10]", "0 0 0 0", 0, annotBorderSolid, 1, "", 1, 0},
        {"/Rect [0 (x) 10 10] /F 6", "0 0 10 10", 6, annotBorderSolid, 1, "", 1, 0},
        {"/F 4.5", "0 0 0 0", 0, annotBorderSolid, 1, "", 1, 0},
        {"/Border [0 0 2 5]", "0 0 0 0", 0, annotBorderSolid, 0, "", 1, 0},
        {"/Border [0 0 2 [3 2]]", "0 0 0 0", 0, annotBorderDashed, 2, "3 2", 1, 0},
        {"/Border [0 0]", "0 0 0 0", 0, annotBorderSolid, 1, "", 1, 0},
        {"/BS << /S /I /W 3 /D [4 (x)] >> /Border [0 0 9]", "0 0 0 0", 0, annotBorderInset, 3,
         "4 1", 1, 0},
        {"/BS << /S /Q >>", "0 0 0 0", 0, annotBorderSolid, 1, "", 1, 0},
        {"/C [1 0 0]", "0 0 0 0", 0, annotBorderSolid, 1, "", 0, 0},
        {"/C [1 0]", "0 0 0 0", 0, annotBorderSolid, 1, "", 1, 0},
        // Appearances: AP before KZP, AS picks a state, a missing state the Off one.
        {"/AP << /N 5 0 R >> /KZP << /N 6 0 R >>", "0 0 0 0", 0, 0, 1, "", 1, 5},
        {"/KZP << /N 6 0 R >>", "0 0 0 0", 0, 0, 1, "", 1, 6},
        {"/AP 9 0 R /KZP << /N 6 0 R >>", "0 0 0 0", 0, 0, 1, "", 1, 6},
        {"/AS /On /AP << /N << /Off 7 0 R >> >>", "0 0 0 0", 0, 0, 1, "", 1, 7},
        {"/AS /On /AP << /N << /On 5 0 R /Off 7 0 R >> >>", "0 0 0 0", 0, 0, 1, "", 1, 5},
        {"/AS /On /AP << /N 5 0 R >>", "0 0 0 0", 0, 0, 1, "", 1, 0},
        {"/AP << /N << /On 5 0 R >> >>", "0 0 0 0", 0, 0, 1, "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        auto d = test::openEdited(annotatedPagePdf(
            "[4 0 R]", {"<< /Type /Annot /Subtype /Square " + c.dict + " >>", formXObject(kGreen),
                        formXObject(kGreen), formXObject(kGreen)}));
        Annots* annots = d->catalog()->getPage(1)->getAnnots();
        ASSERT_EQ(annots->getNumAnnots(), 1);
        Annot* a = annots->getAnnot(0);
        EXPECT_EQ(rectText(a), c.rect);
        EXPECT_EQ(a->getFlags(), c.flags);
        EXPECT_EQ(a->getBorderStyle()->getType(), c.borderType);
        EXPECT_EQ(a->getBorderStyle()->getWidth(), c.width);
        EXPECT_EQ(dashText(*a->getBorderStyle()), c.dash);
        double r, g, b;
        a->getBorderStyle()->getColor(&r, &g, &b);
        EXPECT_EQ(b, c.blue);
        Object* appearance = a->getAppearance();
        EXPECT_EQ(appearance ? appearance->getObjNum() : 0, c.appearance);
        EXPECT_TRUE(a->isSubtype("square"));
        EXPECT_FALSE(a->isSubtype("Squar"));
    }
}

// Which annotations drawing shows, by flags, print options and the seal
// print flag.
TEST(Annot, FlagsDecideWhatTheScreenAndAPrintJobDraw) {
    struct Case {
        int flags;
        bool sealPrint;
        bool screen, print, unfiltered;
    };
    const PrintOptions print;              // a print job's defaults
    const PrintOptions asScreen{0, 1, 1};  // its filter asks for the screen's
    for (const Case& c : {Case{0, false, true, false, true}, Case{4, false, true, true, true},
                          Case{6, false, false, false, false}, Case{2, false, false, false, false},
                          Case{36, false, false, true, false}, Case{32, false, false, false, false},
                          Case{4, true, true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.sealPrint ? " seal" : ""));
        auto d = test::openEdited(annotatedPagePdf(
            "[4 0 R]",
            {"<< /Subtype /Square /Rect [0 0 9 9] /F " + std::to_string(c.flags) + " >>"}));
        Annot* a = d->catalog()->getPage(1)->getAnnots()->getAnnot(0);
        a->setSealPrintFlag(c.sealPrint);
        EXPECT_EQ(a->isDrawn(nullptr), c.screen);
        EXPECT_EQ(a->isDrawn(&print), c.print);
        EXPECT_EQ(a->isDrawn(&asScreen), c.unfiltered);
    }
}

// Edits go through the object model: saved as an update qpdf finds sound,
// read back the same.
TEST(Annot, EditsAreSavedAndReadBack) {
    auto d = test::openEdited(annotatedPagePdf(
        "[4 0 R 5 0 R 6 0 R 7 0 R]",
        {"<< /Subtype /Square /Rect [0 0 10 10] >>",                                        // 4
         "<< /Subtype /Widget /Rect [0 0 10 10] /AS /On /AP << /N << /Off 8 0 R >> >> >>",  // 5
         "<< /Subtype /Stamp /Rect [0 0 10 10] /AP << /N 8 0 R >> >>",                      // 6
         "<< /Subtype /Widget /Rect [0 0 10 10] /AS /Yes >>",                               // 7
         formXObject(kGreen)}));                                                            // 8
    Page* page = d->catalog()->getPage(1);
    Annots* annots = page->getAnnots();
    XRef* xref = page->getXRef();
    auto newStream = [&](const char* content) {
        Object* dict = nullptr;
        Stream* s = xref->makeStream(content, static_cast<int>(std::strlen(content)), &dict, 0);
        return Object::makeStream(nullptr, s, true, xref);
    };
    Annot* square = annots->getAnnot(0);
    EXPECT_EQ(square->setRect(100, 200, 50, 20), 1);
    EXPECT_EQ(rectText(square), "100 200 50 20");
    EXPECT_EQ(square->setSubtype("Circle"), 1);
    EXPECT_EQ(square->setSubtype(nullptr), 0);
    EXPECT_TRUE(square->isSubtype("circle"));
    // A new AP for an annotation without one: installed, but 0.
    Object* s1 = newStream("0 0 1 rg 0 0 5 5 re f");
    EXPECT_EQ(square->setNormalAppearance(s1), 0);
    EXPECT_EQ(square->getAppearance(), s1);
    EXPECT_EQ(square->setNormalAppearance(Object::setNull(nullptr)), 0);
    // A state whose stream is missing replaces the Off stream.
    Object* s2 = newStream("0 0 1 rg");
    EXPECT_EQ(annots->getAnnot(1)->setNormalAppearance(s2), 1);
    // An N stream is replaced.
    Object* s3 = newStream("1 0 0 rg");
    EXPECT_EQ(annots->getAnnot(2)->setNormalAppearance(s3), 1);
    // A state without AP: the new AP keeps the stream under that state.
    Object* s4 = newStream("0 g");
    EXPECT_EQ(annots->getAnnot(3)->setNormalAppearance(s4), 0);
    // The private and the print watermark appearances.
    Object* s5 = newStream("0.5 g");
    EXPECT_EQ(annots->getAnnot(2)->setWatermarkAppearance(s5), 1);
    EXPECT_EQ(annots->getAnnot(2)->getAppearance(), s3);
    EXPECT_EQ(annots->getAnnot(2)->getWatermarkAppearance(), s5);
    Object* s6 = newStream("0.2 g");
    EXPECT_EQ(square->setPrivateAppearance(s6), 1);
    EXPECT_EQ(square->getAppearance(), s6);
    // An appearance from content: a FlateDecode form over the rectangle with
    // the font found through the catalog.
    GString content("BT /AdobeSongStd-Light 12 Tf (ok) Tj ET");
    EXPECT_EQ(annots->getAnnot(2)->setAppearanceContent(&content, "AdobeSongStd-Light"), 1);

    const fs::path saved = d->save("saved.pdf");
    test::checkSaved(saved, d->original);
    std::unique_ptr<PDFDoc> again = test::openPdfDoc(saved);
    ASSERT_TRUE(again->isOk());
    Annots* read = again->getCatalog()->getPage(1)->getAnnots();
    ASSERT_EQ(read->getNumAnnots(), 4);
    EXPECT_EQ(rectText(read->getAnnot(0)), "50 20 100 200");
    EXPECT_TRUE(read->getAnnot(0)->isSubtype("Circle"));
    // AP wins over KZP when both are there.
    EXPECT_EQ(read->getAnnot(0)->getAppearance()->getObjNum(), s1->getObjNum());
    EXPECT_EQ(read->getAnnot(1)->getAppearance()->getObjNum(), s2->getObjNum());
    EXPECT_EQ(read->getAnnot(3)->getAppearance()->getObjNum(), s4->getObjNum());
    Annot* stamp = read->getAnnot(2);
    ASSERT_NE(stamp->getWatermarkAppearance(), nullptr);
    EXPECT_EQ(stamp->getWatermarkAppearance()->getObjNum(), s5->getObjNum());
    Object* made = stamp->getAppearance();
    ASSERT_NE(made, nullptr);
    Object* dict = made->streamGetDict();
    EXPECT_TRUE(dict->dictGet("Filter")->isNameNamed("FlateDecode"));
    EXPECT_TRUE(dict->dictGet("Resources")->dictGet("ProcSet")->arrayGet(0)->isNameNamed("PDF"));
    EXPECT_TRUE(dict->dictGet("Resources")->dictGet("ProcSet")->arrayGet(1)->isNameNamed("Text"));
    EXPECT_TRUE(
        dict->dictGet("Resources")->dictGet("Font")->dictGet("AdobeSongStd-Light")->isDict());
    // qpdf decodes the stream to the content given.
    EXPECT_EQ(test::runCommand({"qpdf", "--show-object=" + std::to_string(made->getObjNum()),
                                "--filtered-stream-data", saved.string()})
                  .out,
              "BT /AdobeSongStd-Light 12 Tf (ok) Tj ET");
}

// The list: creation on a page without Annots, adoption, removal (by index
// within the list only), the last removal dropping the key, hit testing.
TEST(Annots, CreateAdoptRemoveAndFind) {
    auto d = test::openEdited(annotatedPagePdf("", {"<< /Subtype /Text /Rect [0 0 5 5] >>"}));
    Page* page = d->catalog()->getPage(1);
    Annots* annots = page->getAnnots();
    EXPECT_EQ(annots->getNumAnnots(), 0);
    EXPECT_EQ(annots->getAnnot(0), nullptr);
    Annot* a = annots->createAnnot("Tarnwell:AddSeal", 10, 10, 100, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(page->getDict()->dictGetNF("Annots")->isRef());
    EXPECT_EQ(a->getFlags(), 4);
    EXPECT_TRUE(a->getDict()->dictGet("Type")->isNameNamed("Annot"));
    EXPECT_TRUE(a->getDict()->dictGet("Info")->isNameNamed("Info"));
    Annot* b = annots->createAnnot("Square", 50, 50, 150, 150);
    Object* text = page->getXRef()->fetch(4);
    Annot* c = annots->addAnnot(text);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(annots->addAnnot(text), c);
    EXPECT_EQ(text->dictGet("P"), page->getDict());
    EXPECT_EQ(annots->getNumAnnots(), 3);

    struct Hit {
        double x, y;
        Annot* expected;
    };
    for (const Hit& h :
         {Hit{60, 60, a}, Hit{120, 120, b}, Hit{10, 10, a}, Hit{2, 2, c}, Hit{300, 300, nullptr}}) {
        SCOPED_TRACE(std::to_string(h.x) + "," + std::to_string(h.y));
        EXPECT_EQ(annots->findAt(h.x, h.y), h.expected);
    }
    EXPECT_EQ(annots->findByDict(b->getDict()), b);
    EXPECT_EQ(annots->findByDict(page->getDict()), nullptr);

    // An index past the list, or below it, touches nothing.
    for (int bad : {3, 4, 1000, -1}) EXPECT_FALSE(annots->removeAt(bad));
    EXPECT_TRUE(annots->removeAt(1));
    EXPECT_EQ(annots->getNumAnnots(), 2);
    EXPECT_TRUE(annots->removeAnnot(annots->getAnnot(0)));
    EXPECT_TRUE(page->getDict()->dictGet("Annots")->isArray());
    EXPECT_TRUE(annots->removeAnnot(annots->getAnnot(0)));
    EXPECT_EQ(annots->getNumAnnots(), 0);
    EXPECT_TRUE(page->getDict()->dictGetNF("Annots")->isNull());
    test::checkSaved(d->save("removed.pdf"), d->original);
}

// Seal parts: ChildList pairs found on their pages (or anywhere when the page
// is not one), parents through P, inherited values through Parent chains.
TEST(Annot, SealPartsParentsAndInheritance) {
    auto d = test::openEdited(test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R] >>",        // 3
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [6 0 R 7 0 R] >>",  // 4
        "<< /Subtype /Tarnwell:AddSeal /Rect [0 0 10 10] /FT /Tx "
        "/ChildList [3 0 R 5 0 R 4 0 R 6 0 R 9 0 R 7 0 R 4 0 R 8 0 R 4 0 R] >>",      // 5
        "<< /Subtype /Tarnwell:AddSeal /Rect [0 0 10 10] /Parent 5 0 R /P 4 0 R >>",  // 6
        "<< /Subtype /Tarnwell:AddSeal /Rect [0 0 10 10] /Parent 5 0 R /P 9 0 R >>",  // 7
        "<< /Subtype /Widget /Parent 8 0 R >>",                                       // 8: loops
        "<< /Type /Font >>",                                                          // 9
    }));
    Catalog* catalog = d->catalog();
    Annot* seal = catalog->getPage(1)->getAnnots()->getAnnot(0);
    Annot* part = catalog->getPage(2)->getAnnots()->getAnnot(0);
    Annot* other = catalog->getPage(2)->getAnnots()->getAnnot(1);
    struct Child {
        int index;
        bool ok;
        Annot* out;
    };
    for (const Child& c :
         {Child{0, true, seal}, Child{1, true, part}, Child{2, true, other},
          Child{3, true, nullptr}, Child{4, false, nullptr}, Child{-1, false, nullptr}}) {
        SCOPED_TRACE(c.index);
        Annot* out = seal;
        EXPECT_EQ(seal->getChild(c.index, &out), c.ok);
        EXPECT_EQ(out, c.out);
    }
    EXPECT_FALSE(part->getChild(0, nullptr));
    EXPECT_EQ(part->getParent(), seal);
    EXPECT_EQ(other->getParent(), seal);
    EXPECT_EQ(seal->getParent(), nullptr);
    EXPECT_EQ(catalog->findAnnot(other->getDict()), other);
    EXPECT_EQ(catalog->findAnnot(catalog->getPage(1)->getDict()), nullptr);

    XRef* xref = catalog->getXRef();
    EXPECT_TRUE(Annot::lookupInherited(part->getDict(), "FT")->isNameNamed("Tx"));
    EXPECT_TRUE(Annot::lookupInherited(part->getDict(), "V")->isNull());
    EXPECT_TRUE(Annot::lookupInherited(xref->fetch(8), "FT")->isNull());  // a loop ends
    EXPECT_TRUE(Annot::lookupInherited(nullptr, "FT")->isNull());
}

// Hostile lists: elements that are no dictionaries, a dictionary listed twice,
// an array holding itself, a Parent chain deeper than the bound, and 100,000
// annotations on one page read in one pass.
TEST(Annots, HostileArraysAndChainsAreReadWithinBounds) {
    std::string deep = "<< /Subtype /Widget /Rect [0 0 1 1] /Parent 6 0 R >>";
    std::vector<std::string> more = {
        "<< /Subtype /Text /Rect [0 0 1 1] >>",  // 4
        "[5 0 R 4 0 R]",                         // 5: holds itself
    };
    // 6.. a Parent chain of 100 dictionaries, the last with FT.
    for (int i = 0; i < 100; ++i)
        more.push_back(i == 99 ? "<< /FT /Tx >>"
                               : "<< /Parent " + std::to_string(7 + i) + " 0 R >>");
    more.push_back(deep);  // 106
    auto d = test::openEdited(annotatedPagePdf(
        "[4 0 R (x) 4 0 R null 5 0 R 106 0 R << /Subtype /Square >> 3 0 R]", more));
    Annots* annots = d->catalog()->getPage(1)->getAnnots();
    // 4, 106, the direct one and the page dictionary (a dictionary too).
    EXPECT_EQ(annots->getNumAnnots(), 4);
    Annot* widget = annots->getAnnot(1);
    EXPECT_TRUE(Annot::lookupInherited(widget->getDict(), "FT")->isNull());
    // The array made in a wink even when long.
    std::string many = "[";
    for (int i = 0; i < 100000; ++i) many += "<< /Subtype /Square /Rect [0 0 1 1] /F 2 >> ";
    many += "]";
    auto big = test::openEdited(annotatedPagePdf(many, {}));
    Annots* list = big->catalog()->getPage(1)->getAnnots();
    EXPECT_EQ(list->getNumAnnots(), 100000);
    EXPECT_EQ(list->findAt(5, 5), nullptr);
    EXPECT_TRUE(list->removeAt(99999));
    EXPECT_EQ(list->getNumAnnots(), 99999);
}

// What qpdf reads: each page's annotations (that are dictionaries, each
// once) with subtype, normalised rectangle and flags.
std::string qpdfAnnotations(const fs::path& file) {
    const test::CommandResult json = test::runCommand(
        {"timeout", "120", "qpdf", "--json", "--json-key=pages", "--json-key=qpdf", file.string()});
    if (json.exitCode != 0 && json.exitCode != 3) return "qpdf failed: " + json.err;
    static const char* const kFlatten = R"(
import json, sys
data = json.load(sys.stdin)
objs = data["qpdf"][1]
def val(o, depth=0):
    if isinstance(o, str) and o.endswith(" R") and depth < 50:
        e = objs.get("obj:" + o, {})
        v = e.get("value", e.get("stream", {}).get("dict"))
        return val(v, depth + 1)
    return o
def num(o):
    o = val(o)
    return o if isinstance(o, (int, float)) and not isinstance(o, bool) else 0
for n, p in enumerate(data["pages"], 1):
    page = val(p["object"])
    arr = val(page.get("/Annots")) if isinstance(page, dict) else None
    if not isinstance(arr, list): continue
    seen = set()
    for e in arr:
        key = e if isinstance(e, str) else id(e)
        d = val(e)
        if not isinstance(d, dict) or key in seen: continue
        seen.add(key)
        st = val(d.get("/Subtype"))
        st = st[1:] if isinstance(st, str) and st.startswith("/") else "-"
        r = val(d.get("/Rect"))
        v = [num(x) for x in r] if isinstance(r, list) and len(r) == 4 else [0, 0, 0, 0]
        f = val(d.get("/F"))
        f = f if isinstance(f, int) and not isinstance(f, bool) else 0
        print("%d %s %g %g %g %g %d" % (n, st, min(v[0], v[2]), min(v[1], v[3]),
              max(v[0], v[2]), max(v[1], v[3]), f))
)";
    const test::CommandResult flat = test::runCommand({"python3", "-c", kFlatten}, json.out);
    return flat.exitCode == 0 ? flat.out : "flatten failed: " + flat.err;
}

std::string ourAnnotations(const fs::path& file) {
    std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
    if (!doc->isOk()) return "not opened";
    std::string out;
    Catalog* catalog = doc->getCatalog();
    for (int p = 1; p <= catalog->getNumPages(); ++p) {
        Annots* annots = catalog->getPage(p)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i) {
            Annot* a = annots->getAnnot(i);
            char line[200];
            double x1, y1, x2, y2;
            a->getRect(&x1, &y1, &x2, &y2);
            std::snprintf(line, sizeof line, "%d %s %g %g %g %g %d\n", p,
                          a->getSubtype() ? a->getSubtype() : "-", x1, y1, x2, y2, a->getFlags());
            out += line;
        }
    }
    return out;
}

TEST(Annots, RealFilesAgreeWithQpdf) {
    std::vector<fs::path> files;
    if (!test::renderFixtures().empty())
        for (const auto& e : fs::directory_iterator(test::renderFixtures()))
            if (e.path().extension() == ".pdf") files.push_back(e.path());
    for (const fs::path& f : test::realWorldFiles("")) files.push_back(f);
    test::TempDir dir;
    // A file of our own with the kinds the fixtures lack.
    const fs::path own = dir / "kinds.pdf";
    test::writeFile(own, annotatedPagePdf("[4 0 R 5 0 R 4 0 R (x)]",
                                          {"<< /Subtype /Link /Rect [300 10 20 200.5] /F 4 >>",
                                           "<< /Rect [1 2 3] /F 32 >>"}));
    files.push_back(own);
    int compared = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        const std::string theirs = qpdfAnnotations(f);
        if (theirs.rfind("qpdf failed", 0) == 0) continue;  // encrypted, hostile, ...
        EXPECT_EQ(ourAnnotations(f), theirs);
        ++compared;
    }
    EXPECT_GE(compared, 1);
}

}  // namespace
}  // namespace quillon
