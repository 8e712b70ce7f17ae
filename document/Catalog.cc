#include "document/Catalog.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "core/base/GString.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Form.h"
#include "document/Page.h"

namespace quillon::resources {
extern const unsigned char font_ADOBESONGSTD_LIGHT[];
extern const std::size_t font_ADOBESONGSTD_LIGHT_size;
}  // namespace quillon::resources

namespace quillon {

namespace {

// The built-in font dictionaries, by resource name (the font name with every
// '-' as '_'; compared without case).
struct FontResource {
    const char* name;
    const unsigned char* text;
    const std::size_t* size;
};
const FontResource kFontResources[] = {
    {"ADOBESONGSTD_LIGHT", resources::font_ADOBESONGSTD_LIGHT,
     &resources::font_ADOBESONGSTD_LIGHT_size},
};

// A page count from the file as an int: truncated, and held inside the int
// range so that a huge or non-finite "Count" cannot overflow the conversion.
int truncatedCount(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// A destination value: an array, or a dictionary whose "D" is one.
Object* destArrayOf(Object* value) {
    if (value->isArray()) return value;
    if (value->isDict()) {
        Object* d = value->dictGet("D");
        if (d->isArray()) return d;
    }
    return nullptr;
}

// Looks the name up in a name tree as the tree is meant to be ordered: a
// leaf's pairs until a key equal to the name (found) or greater than it (not
// there); an inner node descends into the first kid whose limits hold the
// name. Bounded by depth, and a node met again on the way is not entered.
Object* lookupNameTree(Object* node, const GString* name) {
    std::unordered_set<const Object*> seen;
    for (int depth = 0; node->isDict() && depth < Catalog::kMaxTreeDepth; ++depth) {
        if (!seen.insert(node).second) return nullptr;
        Object* names = node->dictGet("Names");
        if (names->isArray()) {
            const int n = names->arrayLength();
            for (int i = 0; i + 1 < n; i += 2) {
                Object* key = names->arrayGet(i);
                if (!key->isString()) continue;
                const int c = key->getString()->cmp(name);
                if (c == 0) return names->arrayGet(i + 1);
                if (c > 0) return nullptr;
            }
            return nullptr;
        }
        Object* kids = node->dictGet("Kids");
        if (!kids->isArray()) return nullptr;
        Object* next = nullptr;
        for (int i = 0; i < kids->arrayLength() && !next; ++i) {
            Object* kid = kids->arrayGet(i);
            if (!kid->isDict()) continue;
            Object* limits = kid->dictGet("Limits");
            if (!limits->isArray() || limits->arrayLength() < 2) continue;
            Object* low = limits->arrayGet(0);
            Object* high = limits->arrayGet(1);
            if (!low->isString() || !high->isString()) continue;
            if (low->getString()->cmp(name) <= 0 && high->getString()->cmp(name) >= 0) next = kid;
        }
        if (!next) return nullptr;
        node = next;
    }
    return nullptr;
}

// Every pair of a name tree whose value is a usable destination, in tree
// order, bounded like the look-up.
void collectNameTree(Object* node, int depth, std::unordered_set<const Object*>* seen,
                     std::vector<std::pair<std::string, Object*>>* out, size_t limit) {
    if (!node->isDict() || depth >= Catalog::kMaxTreeDepth || out->size() >= limit) return;
    if (!seen->insert(node).second) return;
    Object* names = node->dictGet("Names");
    if (names->isArray()) {
        const int n = names->arrayLength();
        for (int i = 0; i + 1 < n && out->size() < limit; i += 2) {
            Object* key = names->arrayGet(i);
            if (!key->isString()) continue;
            Object* dest = destArrayOf(names->arrayGet(i + 1));
            if (dest && LinkDest(dest).isOk())
                out->emplace_back(std::string(key->getString()->getCString(),
                                              static_cast<size_t>(key->getString()->getLength())),
                                  dest);
        }
    }
    Object* kids = node->dictGet("Kids");
    for (int i = 0; i < kids->arrayLength(); ++i)
        collectNameTree(kids->arrayGet(i), depth + 1, seen, out, limit);
}

// Objects by address, in one block with open addressing. The page tree
// reader asks it once a page; a heap node an element, as std::unordered_set
// makes, cost more than the rest of placing the page.
class ObjectSet {
  public:
    bool contains(const Object* obj) const { return size_ != 0 && slots_[slotOf(obj)] == obj; }
    // False when obj was in the set already.
    bool insert(const Object* obj) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const Object*& slot = slots_[slotOf(obj)];
        if (slot == obj) return false;
        slot = obj;
        ++size_;
        return true;
    }

  private:
    // Where obj is, or the free slot where it would go.
    size_t slotOf(const Object* obj) const {
        const size_t mask = slots_.size() - 1;
        uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(obj)) * 0x9E3779B97F4A7C15u;
        size_t i = static_cast<size_t>(h ^ (h >> 32)) & mask;
        while (slots_[i] && slots_[i] != obj) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<const Object*> old(slots_.empty() ? 64 : 2 * slots_.size());
        old.swap(slots_);
        for (const Object* obj : old)
            if (obj) slots_[slotOf(obj)] = obj;
    }

    std::vector<const Object*> slots_;  // a power of two of them, null when free
    size_t size_ = 0;
};

bool sameResourceName(const char* a, const std::string& b) {
    const size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// ---- Reading --------------------------------------------------------------------

Catalog::Catalog(XRef* xref) : xref_(xref) {
    ok_ = true;
    // Every root reads as the shared null until it is found.
    Object* null = Object::setNull(nullptr);
    for (Retained<Object>* slot :
         {&dict_, &pagesDict_, &dests_, &nameTree_, &metadata_, &structTreeRoot_, &outlines_})
        *slot = Retained<Object>(null);
    Object* dict = xref_ ? xref_->getCatalog(nullptr) : Object::setNull(nullptr);
    if (!dict->isDict()) {
        ok_ = false;
        return;
    }
    dict_ = Retained<Object>(dict);
    xref_->reportProgress(kTextProgressReadInfo, 0, 1);

    dests_ = Retained<Object>(dict->dictGet("Dests"));
    Object* names = dict->dictGet("Names");
    nameTree_ = Retained<Object>(names->dictGet("Dests"));
    Object* base = dict->dictGet("URI")->dictGet("Base");
    if (base->isString()) baseURI_.reset(base->getString()->copy());
    metadata_ = Retained<Object>(dict->dictGet("Metadata"));
    structTreeRoot_ = Retained<Object>(dict->dictGet("StructTreeRoot"));
    outlines_ = Retained<Object>(dict->dictGet("Outlines"));

    Object* pages = pageDictOf(dict->dictGet("Pages"));
    if (!pages->isDict()) {
        markUnusable();
        return;
    }
    pagesDict_ = Retained<Object>(pages);
    if (isPageLeaf(pages)) {
        // A root that is itself a page (some writers make one-page files so):
        // the document is that page, whatever its Count says or lacks.
        Object* count = pages->dictGet("Count");
        countRead_ = count->isNum() ? truncatedCount(count->getNum()) : 1;
        xref_->reportProgress(kTextProgressReadPages, 0, 1);
        addPage(dict->dictGetNF("Pages"), pages);
    } else {
        Object* count = pages->dictGet("Count");
        if (!count->isNum()) {
            markUnusable();
            return;
        }
        countRead_ = truncatedCount(count->getNum());
        xref_->reportProgress(kTextProgressReadPages, 0, 1);
        readPageTree(pages);
    }
    form_ = std::make_unique<Form>(this);
    form_->load();
}

void Catalog::markUnusable() {
    ok_ = false;
    dests_ = Retained<Object>(Object::setNull(nullptr));
    nameTree_ = Retained<Object>(Object::setNull(nullptr));
}

Object* Catalog::pageDictOf(Object* obj) {
    return obj && obj->isStream() ? obj->streamGetDict() : obj;
}

bool Catalog::isPageLeaf(Object* dict) {
    // A node says it is a page, or is recognised as one by having no kids;
    // a node that says it is an inner node is never a page.
    Object* type = dict->dictGet("Type");
    if (type->isNameNamed("Page")) return true;
    return !type->isNameNamed("Pages") && !dict->dictGet("Kids")->isArray();
}

void Catalog::addPage(Object* stored, Object* pageDict, PageParentAttrs* parentAttrs) {
    const int n = getNumPages();
    auto page = std::make_unique<Page>(xref_, n + 1, stored, pageDict, this, parentAttrs);
    xref_->reportProgress(kTextProgressReadPages, n, countRead_);
    pages_.push_back(std::move(page));
}

void Catalog::readPageTree(Object* root) {
    // Depth first, in document order, with a stack of its own rather than
    // the call stack, so however deep a tree is nested it is read whole. A
    // node is entered once (a cycle back to an ancestor, or a kid listed
    // twice, adds nothing more) and a page dictionary is listed once, so the
    // stack never holds more nodes than the document has objects.
    struct Level {
        Object* kids;
        int next;
    };
    ObjectSet nodes;
    nodes.insert(root);
    ObjectSet pageDicts;
    // Pages come in runs under one node: what the node gives them to inherit
    // is read for the first of each run.
    PageParentAttrs parentAttrs;
    std::vector<Level> stack;
    if (Object* kids = root->dictGet("Kids"); kids->isArray()) stack.push_back({kids, 0});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.kids->arrayLength()) {
            stack.pop_back();
            continue;
        }
        const int i = top.next++;
        Object* kids = top.kids;
        Object* kid = pageDictOf(kids->arrayGet(i));
        if (!kid->isDict() || pageDicts.contains(kid)) continue;
        if (isPageLeaf(kid)) {
            pageDicts.insert(kid);
            addPage(kids->arrayGetNF(i), kid, &parentAttrs);
        } else if (nodes.insert(kid)) {
            Object* below = kid->dictGet("Kids");
            if (below->isArray()) stack.push_back({below, 0});
        }
    }
}

Catalog::~Catalog() {
    // The form refers to the pages' annotations: it goes before them.
    form_.reset();
    // The pages go first, while the roots they were read from are still held.
    pages_.clear();
}

// ---- Pages --------------------------------------------------------------------

Page* Catalog::getPage(int pageNum) const {
    if (pageNum < 1 || pageNum > getNumPages()) return nullptr;
    return pages_[static_cast<size_t>(pageNum - 1)].get();
}

int Catalog::pageIndexOfDict(Object* pageDict) const {
    pageDict = pageDictOf(pageDict);
    if (!pageDict) return -1;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->getDict() == pageDict) return static_cast<int>(i);
    return -1;
}

Page* Catalog::findPage(Object* pageDict) const {
    pageDict = pageDictOf(pageDict);
    if (!pageDict) return nullptr;
    for (size_t i = pages_.size(); i-- > 0;)
        if (pages_[i]->getDict() == pageDict) return pages_[i].get();
    return nullptr;
}

Annot* Catalog::findAnnot(Object* annotDict) const {
    if (!annotDict) return nullptr;
    for (const auto& page : pages_)
        if (Annots* annots = page->getAnnots())
            if (Annot* annot = annots->findByDict(annotDict)) return annot;
    return nullptr;
}

// ---- Destinations ---------------------------------------------------------------

std::optional<LinkDest> Catalog::resolveDest(Object* array) const {
    if (!array) return std::nullopt;
    LinkDest dest(array);
    if (!dest.isOk()) return std::nullopt;
    int pageNum = 0;
    if (dest.isPageRef()) {
        // The page dictionary the reference names, as the page list holds it.
        Object* ref = array->arrayGetNF(0);
        if (Page* p = findPage(ref->fetch(xref_))) pageNum = p->getNum();
    } else if (dest.getPageIndex() < getNumPages()) {
        pageNum = dest.getPageIndex() + 1;
    }
    dest.setPageNum(pageNum);
    return dest;
}

std::optional<LinkDest> Catalog::findDest(const GString* name) const {
    if (!name || !ok_) return std::nullopt;
    Object* value = Object::setNull(nullptr);
    if (dests_->isDict()) value = dests_->dictGet(name->getCString());
    if (value->isNull()) {
        Object* found = lookupNameTree(nameTree_.get(), name);
        if (found) value = found;
    }
    return resolveDest(destArrayOf(value));
}

std::optional<LinkDest> Catalog::makeDest(Object* dest) const {
    if (!dest || !ok_) return std::nullopt;
    // A dictionary's "D" (a destination dictionary or a go-to action).
    if (dest->isDict()) dest = dest->dictGet("D");
    if (dest->isArray()) return resolveDest(dest);
    if (dest->isString()) return findDest(dest->getString());
    if (dest->isName()) {
        const GString name(dest->getName());
        return findDest(&name);
    }
    return std::nullopt;
}

std::vector<Catalog::NamedDest> Catalog::listNamedDests(size_t limit) const {
    std::vector<NamedDest> out;
    if (!ok_) return out;
    std::vector<std::pair<std::string, Object*>> arrays;
    if (dests_->isDict()) {
        for (int i = 0; i < dests_->dictLength() && arrays.size() < limit; ++i) {
            Object* dest = destArrayOf(dests_->dictGetVal(i));
            if (dest && LinkDest(dest).isOk()) arrays.emplace_back(dests_->dictGetKey(i), dest);
        }
    }
    std::unordered_set<const Object*> seen;
    collectNameTree(nameTree_.get(), 0, &seen, &arrays, limit);
    for (auto& [name, array] : arrays) {
        if (std::optional<LinkDest> dest = resolveDest(array))
            out.push_back({std::move(name), *dest});
    }
    return out;
}

// ---- Fonts --------------------------------------------------------------------

Object* Catalog::findFont(const char* name, int pageNum) {
    if (!name || !*name || !ok_) return nullptr;
    Object* dr = dict_->dictGet("AcroForm")->dictGet("DR");
    Object* font = dr->dictGet("Font")->dictGet(name);
    if (font->isDict()) return font;
    for (const auto& p : pages_) {
        font = p->findFontResource(name);
        if (font->isDict()) return font;
        // A font added below to inherited resources is found there again,
        // instead of a further copy being added on every look-up.
        font = p->getResourceDict()->dictGet("Font")->dictGet(name);
        if (font->isDict()) return font;
    }

    font = loadBuiltInFont(name);
    if (!font) return nullptr;
    if (pageNum <= 0 || pageNum > getNumPages()) pageNum = 1;
    Page* page = getPage(pageNum);
    Object* pageDict = page ? page->getDict() : Object::setNull(nullptr);
    if (!pageDict->isDict()) return font;
    // The font goes into the resources the page really uses: its own, else
    // the ones it inherits, so that a new dictionary of its own does not hide
    // the inherited fonts and images; only a page without any gets new ones.
    Object* res = pageDict->dictGet("Resources");
    if (!res->isDict()) res = page->getResourceDict();
    if (!res->isDict()) {
        Object* fresh = nullptr;
        Object::makeDict(&fresh);
        res = pageDict->dictSet("Resources", fresh);
        if (!res) return font;
    }
    Object* fonts = res->dictGet("Font");
    if (!fonts->isDict()) {
        Object* fresh = nullptr;
        Object::makeDict(&fresh);
        fonts = res->dictSet("Font", fresh);
        if (!fonts) return font;
    }
    if (!fonts->dictGet(name)->isDict()) fonts->dictSet(name, font);
    return font;
}

Object* Catalog::loadBuiltInFont(const char* name) {
    std::string resource = name;
    for (char& c : resource)
        if (c == '-') c = '_';
    const FontResource* found = nullptr;
    for (const FontResource& r : kFontResources)
        if (sameResourceName(r.name, resource)) found = &r;
    if (!found) return nullptr;

    const std::string text(reinterpret_cast<const char*>(found->text), *found->size);
    Object* list = nullptr;
    Object::makeArray(&list);
    Retained<Object> holdList(list);
    if (xref_->parseObjects(text.c_str(), list) < 1) return nullptr;
    Retained<Object> font(list->arrayGetNF(0));
    if (!font->isDict()) return nullptr;
    // Out of the list first, so the font's only holder is the document.
    list->arrayRemoveAt(0);
    Object* obj = font.get();
    if (!xref_->addObject(&obj)) return nullptr;
    return obj;
}

}  // namespace quillon
