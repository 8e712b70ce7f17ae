/*
 * Reads the Link annotations of one page and turns each into a PageLink. It works in two passes.
 * First, with the bridge locked and then our XRef locked, it copies each link's rectangle and
 * converts its "A" and "Dest" into library objects. Then, after our lock is released, it parses
 * those objects with the library's link classes and pageLinkOf flattens the result. The bridge
 * stays locked until the end, because the converted objects resolve through its XRef.
 */
#include "document/poppler/Links.h"

// clang-format off
#include <Object.h>
#include <XRef.h>
#include <Link.h>
#include <goo/GooString.h>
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
    // Holds x1, y1, x2, y2, already ordered by readRect.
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
    // Swapping orders each pair, so a Rect of [100 50 20 10] becomes 20, 10, 100, 50.
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
    return true;
}

}  // namespace

PageLink pageLinkOf(const ::LinkAction* action, double x1, double y1, double x2, double y2) {
    PageLink link;
    link.x1 = x1;
    link.y1 = y1;
    link.x2 = x2;
    link.y2 = y2;
    // A null action is handled as actionUnknown, so it falls to the default case and gives
    // kUnknown.
    switch (action ? action->getKind() : actionUnknown) {
        case actionGoTo: {
            link.kind = PageLink::kGoTo;
            const auto* go = static_cast<const ::LinkGoTo*>(action);
            // An explicit destination gives a page number or a page reference, plus the optional
            // left and top; otherwise only the destination's name is kept, to be looked up later.
            if (const ::LinkDest* d = go->getDest()) {
                link.hasDest = true;
                link.pageNum = d->getPageNum();
                if (d->isPageRef()) {
                    const ::Ref ref = d->getPageRef();
                    link.pageRefNum = ref.num;
                    link.pageRefGen = ref.gen;
                }
                link.changeLeft = d->getChangeLeft();
                link.left = d->getLeft();
                link.changeTop = d->getChangeTop();
                link.top = d->getTop();
            } else if (const GooString* name = go->getNamedDest()) {
                link.destName = name->toStr();
            }
            break;
        }
        case actionGoToR: {
            link.kind = PageLink::kGoToR;
            if (const GooString* file = static_cast<const ::LinkGoToR*>(action)->getFileName())
                link.target = file->toStr();
            break;
        }
        case actionLaunch:
            link.kind = PageLink::kLaunch;
            break;
        case actionURI:
            link.kind = PageLink::kUri;
            link.target = static_cast<const ::LinkURI*>(action)->getURI();
            break;
        case actionNamed:
            link.kind = PageLink::kNamed;
            link.target = static_cast<const ::LinkNamed*>(action)->getName();
            break;
        case actionMovie:
            link.kind = PageLink::kMovie;
            break;
        default:
            link.kind = PageLink::kUnknown;
            break;
    }
    return link;
}

PageLinks readPageLinks(PopplerDocument* bridge, Page* page) {
    PageLinks links;
    if (!bridge || !page || !page->getXRef()) return links;
    std::lock_guard<PopplerDocument> g(*bridge);
    // The bridge must be refreshed before libraryXRef is used; if refresh fails, no links are
    // returned.
    if (!bridge->refresh()) return links;
    ::XRef* lib = bridge->libraryXRef();
    std::optional<std::string> baseURI;
    std::vector<Pending> pending;
    {
        XRef* xref = page->getXRef();
        // libraryObject reads our objects, so our XRef lock covers every read of the page and its
        // annotations. The lock ends with this block.
        std::lock_guard<XRef> hold(*xref);
        if (Catalog* catalog = page->getCatalog())
            if (const GString* base = catalog->getBaseURI())
                baseURI.emplace(base->getCString(), static_cast<size_t>(base->getLength()));
        Object* annots = page->getDict()->dictGet("Annots");
        for (int i = 0; i < annots->arrayLength(); ++i) {
            Object* annot = annots->arrayGet(i);
            if (!annot->isDict() || !annot->dictGet("Subtype")->isNameNamed("Link")) continue;
            Pending p;
            // An annotation without four numeric Rect entries is dropped, so there can be fewer
            // links than "Annots" entries.
            if (!readRect(annot, p.rect)) continue;
            // A reference is resolved by the library's own table, so Pending holds only library
            // objects after this block.
            p.action = libraryObject(lib, annot->dictGetNF("A"), xref);
            p.dest = libraryObject(lib, annot->dictGetNF("Dest"), xref);
            pending.push_back(std::move(p));
        }
    }
    // This pass touches only library objects, which is why it runs outside our XRef lock.
    for (Pending& p : pending) {
        std::unique_ptr<::LinkAction> action;
        // An action dictionary takes precedence over "Dest"; with neither, the action stays null
        // and the link is of unknown kind.
        if (p.action.isDict())
            action = ::LinkAction::parseAction(&p.action, baseURI);
        else if (!p.dest.isNull())
            action = ::LinkAction::parseDest(&p.dest);
        links.push_back(pageLinkOf(action.get(), p.rect[0], p.rect[1], p.rect[2], p.rect[3]));
    }
    return links;
}

}  // namespace quillon
