// The page-tree edits of the catalog: importing pages from another document,
// deleting pages, inserting a copied or blank page and a page showing an
// image. The tree comes from a file, so every walk up it carries a visited
// set and a hop bound, and every check is made before the first change: an
// edit that stops adds or removes no half a page.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/base/GString.h"
#include "core/base/StringUtil.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/Page.h"

namespace quillon {

namespace {

// A "Parent" chain longer than this is treated as ending there.
constexpr int kMaxParentHops = 1024;

// The attributes a page may inherit from the Pages nodes above it; a page
// that moves to another node (or another document) takes their values along.
const char* const kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

// The value of key on dict or the nearest ancestor that has it, as stored;
// null when none has it.
Object* inheritedValue(Object* dict, const char* key) {
    std::unordered_set<const Object*> seen;
    for (int hop = 0; dict->isDict() && hop < kMaxParentHops; ++hop) {
        if (!seen.insert(dict).second) return nullptr;
        Object* value = dict->dictGetNF(key);
        if (!value->isNull()) return value;
        dict = dict->dictGet("Parent");
    }
    return nullptr;
}

// Gives `to` its own copy of each attribute `from` inherits and `to` lacks.
void keepInheritedAttributes(Object* from, Object* to, XRef* xref) {
    for (const char* key : kInheritedKeys) {
        if (!to->dictGetNF(key)->isNull()) continue;
        Object* value = inheritedValue(from, key);
        if (!value) continue;
        // A direct value of a Pages node is copied (it has one holder); an
        // indirect one, or a reference, is shared.
        Object* stored = value->isRef() ? value : value->copyTo(xref, to, 0);
        if (!to->dictSet(key, stored)) Object::dispose(&stored);
    }
}

Object* makeRealBox(double w, double h) {
    Object* box = Object::makeArray(nullptr);
    for (double v : {0.0, 0.0, w, h}) box->arrayInsert(Object::makeReal(nullptr, v));
    return box;
}

int clampedCount(double v) {
    if (std::isnan(v) || v < 0) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

bool Catalog::isSealAnnot(Object* annot) {
    Object* subtype = annot->dictGet("Subtype");
    return subtype->isName() && compareNoCase(subtype->getName(), kSealAnnotSubtype) == 0;
}

int Catalog::findTreeSlot(Page* page, TreeSlot* slot) const {
    Object* ref = page->getRef();
    Object* kids = ref->getParent();
    if (!kids || !kids->isArray()) return editNoKids;
    // The node is the dictionary whose Kids this array is: the array's
    // holder when it is one, else what the page names as its parent. A node
    // that is no indirect object cannot be named as a parent.
    Object* node = nullptr;
    for (Object* candidate : {kids->getParent(), page->getDict()->dictGet("Parent")}) {
        if (candidate && candidate->isDict() && candidate->dictIs("Pages") &&
            candidate->dictGet("Kids") == kids && candidate->isIndirect()) {
            node = candidate;
            break;
        }
    }
    if (!node) return editNoPagesNode;
    const int index = kids->arrayIndexOf(ref);
    if (index < 0 || kids->arrayGetNF(index) != ref) return editNotInKids;
    slot->kids = kids;
    slot->index = index;
    slot->node = node;
    return editOk;
}

void Catalog::adjustCounts(Object* node, int delta) {
    std::unordered_set<const Object*> seen;
    for (int hop = 0; node->isDict() && node->dictIs("Pages") && hop < kMaxParentHops; ++hop) {
        if (!seen.insert(node).second) return;
        Object* count = node->dictGet("Count");
        const double now = count->isNum() ? count->getNum() : 0;
        node->dictSet("Count", Object::makeInt(nullptr, clampedCount(now + delta)));
        node = node->dictGet("Parent");
    }
}

int Catalog::findInsertPlace(int* position, TreeSlot* slot, bool* after) {
    if (*position <= 0) *position = 1;
    const int n = getNumPages();
    Page* anchor = nullptr;
    if (*position > n) {
        anchor = getPage(n);
        *position = n + 1;
        *after = true;
    } else {
        anchor = getPage(*position);
        *after = false;
    }
    if (!anchor) return editNoAnchor;
    return findTreeSlot(anchor, slot);
}

Page* Catalog::insertIntoTree(const TreeSlot& slot, int index, Object* value, int position,
                              Object* inheritFrom) {
    pages_.reserve(pages_.size() + 1);
    Object* stored = slot.kids->arrayInsert(value, index);
    if (!stored) return nullptr;
    Object* dict = pageDictOf(stored->fetch(xref_));
    if (!dict->isDict()) {
        slot.kids->arrayRemoveAt(index);
        return nullptr;
    }
    dict->dictSet("Parent", slot.node);
    if (inheritFrom) keepInheritedAttributes(inheritFrom, dict, xref_);
    std::unique_ptr<Page> page;
    try {
        page = std::make_unique<Page>(xref_, position, stored, dict, this);
    } catch (const std::bad_alloc&) {
        slot.kids->arrayRemoveAt(index);
        return nullptr;
    }
    Page* made = page.get();
    listPage(static_cast<size_t>(position - 1), std::move(page));
    adjustCounts(slot.node, 1);
    return made;
}

void Catalog::removeFromTree(const TreeSlot& slot, int n) {
    slot.kids->arrayRemoveAt(slot.index);
    // The page's annotations go with it.
    noteAnnotsChanged();
    unlistPage(static_cast<size_t>(n - 1));
    adjustCounts(slot.node, -1);
}

void Catalog::renumberFrom(int index) {
    for (size_t i = static_cast<size_t>(std::max(index, 0)); i < pages_.size(); ++i)
        pages_[i]->setNum(static_cast<int>(i) + 1);
}

int Catalog::importPages(Catalog* source, int position, int first, int last) {
    lastEditError_ = editOk;
    if (beforePageTreeEdit_) beforePageTreeEdit_();
    if (!ok_ || !source || source == this || !source->isOk()) return 0;
    // Straddle seals span the pages of their document; moved apart they
    // would no longer verify.
    Object* straddle = source->getDict()->dictGet("Straddle");
    if (straddle->isNum() && straddle->getNum() > 0) return 0;

    TreeSlot slot;
    bool after = false;
    if (const int code = findInsertPlace(&position, &slot, &after)) {
        lastEditError_ = code;
        return 0;
    }
    std::unordered_set<std::string> ids;
    for (const auto& p : pages_)
        if (const GString* id = p->getPageID())
            ids.emplace(id->getCString(), static_cast<size_t>(id->getLength()));

    first = std::max(first, 1);
    last = std::min(last, source->getNumPages());
    int index = slot.index + (after ? 1 : 0);
    const int firstPosition = position;
    int inserted = 0;
    for (int i = first; i <= last; ++i) {
        Page* from = source->getPage(i);
        const GString* id = from ? from->getPageID() : nullptr;
        if (!id) continue;
        std::string key(id->getCString(), static_cast<size_t>(id->getLength()));
        if (ids.contains(key)) continue;
        if (!insertIntoTree(slot, index, from->getRef(), position, from->getDict())) break;
        ids.insert(std::move(key));
        ++index;
        ++position;
        ++inserted;
    }
    renumberFrom(firstPosition - 1);
    return inserted;
}

int Catalog::deletePages(int first, int last) {
    lastEditError_ = editOk;
    if (beforePageTreeEdit_) beforePageTreeEdit_();
    if (!ok_) return 0;
    first = std::max(first, 1);
    last = std::min(last, getNumPages());
    int deleted = 0;
    for (int n = last; n >= first; --n) {
        if (getNumPages() <= 1) break;
        Page* page = getPage(n);
        if (!page || pageHasSeal(page)) continue;
        TreeSlot slot;
        if (const int code = findTreeSlot(page, &slot)) {
            lastEditError_ = code;
            continue;
        }
        removeFromTree(slot, n);
        ++deleted;
    }
    renumberFrom(0);
    return deleted;
}

bool Catalog::pageHasSeal(Page* page) const {
    Object* annots = page->getDict()->dictGet("Annots");
    for (int i = 0; i < annots->arrayLength(); ++i)
        if (isSealAnnot(annots->arrayGet(i))) return true;
    return false;
}

Object* Catalog::copyPageDict(Page* from) {
    Object* src = from->getDict();
    Object* copy = Object::makeDict(nullptr, false, xref_);
    Retained<Object> hold(copy);
    for (int i = 0; i < src->dictLength(); ++i) {
        const char* key = src->dictGetKey(i);
        // The copy is a page of its own: its own place in the tree, its own
        // identity, and no seals (a seal is bound to the page it was put on).
        if (!key || std::strcmp(key, "Parent") == 0 || std::strcmp(key, "ID") == 0) continue;
        Object* value = nullptr;
        if (std::strcmp(key, "Annots") == 0) {
            Object* annots = src->dictGet("Annots");
            value = Object::makeArray(nullptr);
            for (int k = 0; k < annots->arrayLength(); ++k) {
                if (isSealAnnot(annots->arrayGet(k))) continue;
                Object* c = annots->arrayGetNF(k)->copyTo(xref_, value, 0);
                if (!value->arrayInsert(c)) Object::dispose(&c);
            }
        } else {
            value = src->dictGetValNF(i)->copyTo(xref_, copy, 0);
        }
        if (!copy->dictSet(key, value)) Object::dispose(&value);
    }
    keepInheritedAttributes(src, copy, xref_);
    Object* slot = copy;
    if (!xref_->addObject(&slot)) return nullptr;
    return slot;
}

Object* Catalog::makeBlankPageDict(int width, int height) {
    static const char kEmpty[] = "q\r\nQ";
    Object* dict = Object::makeDict(nullptr, false, xref_);
    Retained<Object> hold(dict);
    dict->dictSet("Type", Object::makeName(nullptr, "Page"));
    dict->dictSet("Rotate", Object::makeInt(nullptr, 0));
    dict->dictSet("CropBox", makeRealBox(width, height));
    dict->dictSet("MediaBox", makeRealBox(width, height));
    Object* streamDict = nullptr;
    Stream* s =
        xref_->makeStream(kEmpty, static_cast<int>(sizeof kEmpty - 1), &streamDict, streamFlate);
    if (!s) {
        Object::dispose(&streamDict);
        return nullptr;
    }
    dict->dictSet("Contents", Object::makeStream(nullptr, s, true, xref_));
    Object* resources = Object::makeDict(nullptr);
    resources->dictSet("XObject", Object::makeDict(nullptr));
    Object* procSet = Object::makeArray(nullptr);
    procSet->arrayInsert(Object::makeName(nullptr, "PDF"));
    resources->dictSet("ProcSet", procSet);
    dict->dictSet("Resources", resources);
    Object* slot = dict;
    if (!xref_->addObject(&slot)) return nullptr;
    return slot;
}

Page* Catalog::insertPage(int source, int position, int width, int height) {
    lastEditError_ = editOk;
    if (beforePageTreeEdit_) beforePageTreeEdit_();
    if (!ok_) return nullptr;
    TreeSlot slot;
    bool after = false;
    if (const int code = findInsertPlace(&position, &slot, &after)) {
        lastEditError_ = code;
        return nullptr;
    }
    Page* from = source != 0 ? getPage(source) : nullptr;
    Object* dict = nullptr;
    if (from && from->getDict()->isDict()) {
        dict = copyPageDict(from);
    } else {
        // A blank page needs a size a viewer can show.
        if (width <= 0 || height <= 0) return nullptr;
        dict = makeBlankPageDict(width, height);
    }
    if (!dict) return nullptr;
    Page* made = insertIntoTree(slot, slot.index + (after ? 1 : 0), dict, position, nullptr);
    if (made) renumberFrom(position);
    return made;
}

int Catalog::addImagePage(int position, Object* imageStream, double scale) {
    lastEditError_ = editOk;
    if (beforePageTreeEdit_) beforePageTreeEdit_();
    if (!imageStream || !imageStream->isStream() || !(scale > 0)) return 0;
    Object* dict = imageStream->streamGetDict();
    Object* w = dict->dictGet("Width");
    Object* h = dict->dictGet("Height");
    if (!dict->dictGet("Subtype")->isNameNamed("Image") || !w->isNum() || !h->isNum()) return 0;
    const double width = scale * w->getNum();
    const double height = scale * h->getNum();
    if (!(width >= 1 && height >= 1 && width < INT_MAX && height < INT_MAX)) return 0;
    Page* page = insertPage(0, position, static_cast<int>(width), static_cast<int>(height));
    if (!page) return 0;
    if (!page->addImage(imageStream, 0, 0, width, height, "ImageC")) {
        // Without its picture the page is not what was asked for.
        TreeSlot slot;
        const int n = page->getNum();
        if (findTreeSlot(page, &slot) == editOk) {
            removeFromTree(slot, n);
            renumberFrom(n - 1);
        }
        return 0;
    }
    return 1;
}

}  // namespace quillon
