#include "document/poppler/Links.h"

// clang-format off
#include <Object.h>
#include <XRef.h>
#include <Link.h>
// clang-format on

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "document/poppler/LibraryObjects.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

namespace {

// A link as read from our page, its action still in the library's objects.
struct Pending {
    double rect[4];
    ::Object action;  // the "A" dictionary, or null
    ::Object dest;    // the "Dest", or null
};

// The four numbers of an annotation's "Rect", ordered; false without them.
bool readRect(Object* annot, double* r) {
    Object* rect = annot->dictGet("Rect");
    if (!rect->isArray() || rect->arrayLength() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        Object* v = rect->arrayGet(i);
        if (!v->isNum()) return false;
        r[i] = v->getNum();
    }
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
    return true;
}

}  // namespace

Links::Links(PopplerDocument* bridge, Page* page) {
    if (!bridge || !page || !page->getXRef()) return;
    std::lock_guard<PopplerDocument> g(*bridge);
    if (!bridge->refresh()) return;
    ::XRef* lib = bridge->libraryXRef();
    std::optional<std::string> baseURI;
    std::vector<Pending> pending;
    {
        XRef* xref = page->getXRef();
        std::lock_guard<XRef> hold(*xref);
        if (Catalog* catalog = page->getCatalog())
            if (const GString* base = catalog->getBaseURI())
                baseURI.emplace(base->getCString(), static_cast<size_t>(base->getLength()));
        Object* annots = page->getDict()->dictGet("Annots");
        for (int i = 0; i < annots->arrayLength(); ++i) {
            Object* annot = annots->arrayGet(i);
            if (!annot->isDict() || !annot->dictGet("Subtype")->isNameNamed("Link")) continue;
            Pending p;
            if (!readRect(annot, p.rect)) continue;
            p.action = libraryObject(lib, annot->dictGetNF("A"), xref);
            p.dest = libraryObject(lib, annot->dictGetNF("Dest"), xref);
            pending.push_back(std::move(p));
        }
    }
    for (Pending& p : pending) {
        Link link;
        link.x1 = p.rect[0];
        link.y1 = p.rect[1];
        link.x2 = p.rect[2];
        link.y2 = p.rect[3];
        if (p.action.isDict())
            link.action = ::LinkAction::parseAction(&p.action, baseURI);
        else if (!p.dest.isNull())
            link.action = ::LinkAction::parseDest(&p.dest);
        links_.push_back(std::move(link));
    }
}

Links::~Links() = default;

}  // namespace quillon
