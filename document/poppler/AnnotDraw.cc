// An annotation's appearances drawn into the page being interpreted, through the PDF library's
// annotation drawing. Which annotations are drawn, and which of their appearances, is decided by
// our annotation layer (document/Annot.cc); the library only paints, and makes the appearance of
// an annotation that has none.

// clang-format off
#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <XRef.h>
#include <Gfx.h>
#include <Annot.h>
#include <PDFDoc.h>
#include <Catalog.h>
// clang-format on

#include "document/poppler/AnnotDraw.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Page.h"
#include "document/poppler/LibraryObjects.h"

namespace quillon {

namespace {

// The library's annotations are counted: the last release deletes one.
struct ReleaseAnnot {
    void operator()(::Annot* annot) const { annot->decRefCnt(); }
};
using LibraryAnnot = std::unique_ptr<::Annot, ReleaseAnnot>;

// The library's annotation of class T for its copy of a dictionary; not
// tied to an object of the file, since it is drawn, never written back.
template <class T>
LibraryAnnot makeAs(::PDFDoc* doc, ::Object&& dict) {
    const ::Object none;
    return LibraryAnnot(new T(doc, std::move(dict), &none));
}

// The library's annotation of the class that makes the appearance of
// subtype from the dictionary (its own copy of ours); null for a subtype
// whose appearance the library does not make, or when it cannot read the
// dictionary.
LibraryAnnot makeLibraryAnnot(::PDFDoc* doc, const char* subtype, ::Ref page, ::Object dict) {
    if (!subtype || !dict.isDict()) return nullptr;
    using Make = LibraryAnnot (*)(::PDFDoc*, ::Object &&);
    struct Kind {
        const char* subtype;
        Make make;
    };
    static constexpr Kind kinds[] = {
        {"Highlight", &makeAs<::AnnotTextMarkup>},
        {"Underline", &makeAs<::AnnotTextMarkup>},
        {"Squiggly", &makeAs<::AnnotTextMarkup>},
        {"StrikeOut", &makeAs<::AnnotTextMarkup>},
        {"Square", &makeAs<::AnnotGeometry>},
        {"Circle", &makeAs<::AnnotGeometry>},
        {"Polygon", &makeAs<::AnnotPolygon>},
        {"PolyLine", &makeAs<::AnnotPolygon>},
        {"Line", &makeAs<::AnnotLine>},
        {"Ink", &makeAs<::AnnotInk>},
        {"Text", &makeAs<::AnnotText>},
        {"FreeText", &makeAs<::AnnotFreeText>},
        {"Stamp", &makeAs<::AnnotStamp>},
        {"Caret", &makeAs<::AnnotCaret>},
    };
    Make make = nullptr;
    for (const Kind& k : kinds)
        if (std::strcmp(subtype, k.subtype) == 0) make = k.make;
    if (!make) return nullptr;
    // Some of the library's drawing asks the annotation's page (a note's
    // rotation) and cannot do without one. The library finds it from "P":
    // our page in the library's page tree, its first page when the two
    // trees disagree; without any page there the annotation is not drawn.
    int index = page.num > 0 ? doc->findPage(page) : 0;
    if (index < 1 && doc->getNumPages() >= 1) index = 1;
    const ::Ref* libraryPage = index >= 1 ? doc->getCatalog()->getPageRef(index) : nullptr;
    if (!libraryPage) return nullptr;
    dict.dictSet("P", ::Object(*libraryPage));
    LibraryAnnot annot = make(doc, std::move(dict));
    if (!annot || !annot->isOk() || annot->getPageNum() < 1) return nullptr;
    return annot;
}

// A border style dictionary (BS) as the library reads it for a link: width
// W (1 without one), style S (solid without one), and for a dashed border
// the dash array D, [3] when D is missing or unusable.
class StyleBorder final : public ::AnnotBorder {
  public:
    explicit StyleBorder(::Dict* bs) {
        type = typeBS;
        const ::Object w = bs->lookup("W");
        if (w.isNum()) width = w.getNum();
        const ::Object s = bs->lookup("S");
        const char* name = s.isName() ? s.getName() : "S";
        style = std::strcmp(name, "D") == 0   ? borderDashed
                : std::strcmp(name, "B") == 0 ? borderBeveled
                : std::strcmp(name, "I") == 0 ? borderInset
                : std::strcmp(name, "U") == 0 ? borderUnderlined
                                              : borderSolid;
        if (style == borderDashed) {
            ::Object d = bs->lookup("D");
            if (!d.isArray() || !parseDashArray(&d)) dash = {3};
        }
    }
    AnnotBorderType getType() const override { return typeBS; }
    ::Object writeToObject(::XRef*) const override { return ::Object(::objNull); }
    std::unique_ptr<::AnnotBorder> copy() const override { return nullptr; }
};

// A link's border and its colour, read from the library's copy of the
// link's dictionary as the library reads them: a border style dictionary
// (BS) before the border array, a solid border one point wide without
// either; the colour from C (an empty C draws no border), black without it.
struct LinkBorder {
    std::unique_ptr<::AnnotBorder> border;
    std::unique_ptr<::AnnotColor> color;
};

LinkBorder readLinkBorder(::Object* dict) {
    LinkBorder out;
    if (!dict->isDict()) return out;
    ::Object bs = dict->dictLookup("BS");
    ::Object array = dict->dictLookup("Border");
    if (bs.isDict())
        out.border = std::make_unique<StyleBorder>(bs.getDict());
    else if (array.isArray())
        out.border = std::make_unique<::AnnotBorderArray>(array.getArray());
    else
        out.border = std::make_unique<::AnnotBorderArray>();
    ::Object c = dict->dictLookup("C");
    if (c.isArray()) out.color = std::make_unique<::AnnotColor>(c.getArray());
    return out;
}

}  // namespace

void drawAnnot(Annot* annot, ::PDFDoc* doc, ::Gfx* gfx, const PrintOptions* printOptions) {
    XRef* xref = annot ? annot->getXRef() : nullptr;
    if (!doc || !gfx || !xref || !annot->isDrawn(printOptions)) return;
    const bool printing = Annot::isPrinting(printOptions);
    ::XRef* lib = gfx->getXRef();
    ::Object watermark;
    ::Object appearance;
    ::Object dict;
    ::Ref page = ::Ref::INVALID();
    const bool link = annot->isSubtype("Link");
    {
        // Our objects are read under the table's lock; what the library
        // gets is its own.
        std::lock_guard<XRef> hold(*xref);
        if (printing)
            if (Object* wm = annot->getWatermarkAppearance())
                watermark = libraryObject(lib, wm, xref);
        if (Object* ap = annot->getAppearance()) appearance = libraryObject(lib, ap, xref);
        // The library reads a link's border, and everything an annotation
        // without appearance is drawn from, out of the dictionary.
        if (link || !appearance.isStream()) dict = libraryValue(lib, annot->getDict(), xref);
        Object* ref = annot->getPage() ? annot->getPage()->getRef() : nullptr;
        if (ref && ref->isRef()) page = {ref->getRefNum(), ref->getRefGen()};
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annot->getRect(&x1, &y1, &x2, &y2);
    if (watermark.isStream()) gfx->drawAnnot(&watermark, nullptr, nullptr, x1, y1, x2, y2, 0);
    if (link) {
        // The border goes over the appearance, when there is one.
        const LinkBorder b = readLinkBorder(&dict);
        gfx->drawAnnot(&appearance, b.border.get(), b.color.get(), x1, y1, x2, y2, 0);
    } else if (appearance.isStream()) {
        gfx->drawAnnot(&appearance, nullptr, nullptr, x1, y1, x2, y2, 0);
    } else if (LibraryAnnot made =
                   makeLibraryAnnot(doc, annot->getSubtype(), page, std::move(dict))) {
        made->draw(gfx, printing);
    }
}

}  // namespace quillon
