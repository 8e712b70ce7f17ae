#include "document/Catalog.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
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

// The key of pair k of a name-tree leaf's Names array; null when it is no
// string.
const GString* leafKey(Object* names, int k) {
    Object* key = names->arrayGet(2 * k);
    return key->isString() ? key->getString() : nullptr;
}

// The limits of a name-tree kid; false unless it is a dictionary whose
// Limits array begins with two strings.
bool kidLimits(Object* kid, const GString** low, const GString** high) {
    if (!kid->isDict()) return false;
    Object* limits = kid->dictGet("Limits");
    if (!limits->isArray() || limits->arrayLength() < 2) return false;
    Object* l = limits->arrayGet(0);
    Object* h = limits->arrayGet(1);
    if (!l->isString() || !h->isString()) return false;
    *low = l->getString();
    *high = h->getString();
    return true;
}

// A leaf as the tree is meant to be ordered: its pairs until a key equal to
// the name (found) or greater than it (not there); keys that are no strings
// are passed over.
Object* leafValueInOrder(Object* names, const GString* name) {
    const int pairs = names->arrayLength() / 2;
    for (int k = 0; k < pairs; ++k) {
        const GString* key = leafKey(names, k);
        if (!key) continue;
        const int c = key->cmp(name);
        if (c == 0) return names->arrayGet(2 * k + 1);
        if (c > 0) return nullptr;
    }
    return nullptr;
}

// The first kid whose limits hold the name; kids without usable limits are
// passed over.
Object* kidHoldingInOrder(Object* kids, const GString* name) {
    for (int i = 0; i < kids->arrayLength(); ++i) {
        Object* kid = kids->arrayGet(i);
        const GString* low = nullptr;
        const GString* high = nullptr;
        if (kidLimits(kid, &low, &high) && low->cmp(name) <= 0 && high->cmp(name) >= 0) return kid;
    }
    return nullptr;
}

// True when every key of the leaf is a string and none is greater than the
// next: the first key not below the name, which the walk in order stops at,
// is then the one a binary search finds.
bool leafOrdered(Object* names) {
    const int pairs = names->arrayLength() / 2;
    const GString* previous = nullptr;
    for (int k = 0; k < pairs; ++k) {
        const GString* key = leafKey(names, k);
        if (!key || (previous && previous->cmp(key) > 0)) return false;
        previous = key;
    }
    return true;
}

// True when every kid has usable limits, low to high, and each kid's range
// lies wholly below the next one's: at most one kid then holds a name, the
// one a binary search over the high limits finds.
bool kidsOrdered(Object* kids) {
    const GString* previousHigh = nullptr;
    for (int i = 0; i < kids->arrayLength(); ++i) {
        const GString* low = nullptr;
        const GString* high = nullptr;
        if (!kidLimits(kids->arrayGet(i), &low, &high) || low->cmp(high) > 0) return false;
        if (previousHigh && previousHigh->cmp(low) >= 0) return false;
        previousHigh = high;
    }
    return true;
}

// leafValueInOrder for a leaf that leafOrdered accepted. A key that is no
// string after all (the leaf changed behind the catalog's back) sends the
// look-up back to the walk in order.
Object* leafValueOrdered(Object* names, const GString* name) {
    const int pairs = names->arrayLength() / 2;
    int lo = 0;
    int hi = pairs;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const GString* key = leafKey(names, mid);
        if (!key) return leafValueInOrder(names, name);
        if (key->cmp(name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == pairs) return nullptr;
    const GString* key = leafKey(names, lo);
    if (!key) return leafValueInOrder(names, name);
    return key->cmp(name) == 0 ? names->arrayGet(2 * lo + 1) : nullptr;
}

// kidHoldingInOrder for kids that kidsOrdered accepted, falling back to it
// as leafValueOrdered does.
Object* kidHoldingOrdered(Object* kids, const GString* name) {
    const GString* low = nullptr;
    const GString* high = nullptr;
    int lo = 0;
    int hi = kids->arrayLength();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (!kidLimits(kids->arrayGet(mid), &low, &high)) return kidHoldingInOrder(kids, name);
        if (high->cmp(name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == kids->arrayLength()) return nullptr;
    Object* kid = kids->arrayGet(lo);
    if (!kidLimits(kid, &low, &high)) return kidHoldingInOrder(kids, name);
    return low->cmp(name) <= 0 ? kid : nullptr;
}

// The usable named destinations as read, each with the array it was read
// from (their page numbers are resolved from those once all are in).
struct CollectedDests {
    std::vector<Catalog::NamedDest> dests;
    std::vector<Object*> arrays;
    size_t limit = 0;

    bool full() const { return dests.size() >= limit; }
    // Adds the name's destination when value is a usable one.
    void add(const char* name, size_t length, Object* value) {
        Object* array = destArrayOf(value);
        if (!array) return;
        LinkDest dest(array);
        if (!dest.isOk()) return;
        dests.push_back({std::string(name, length), dest});
        arrays.push_back(array);
    }
};

// Every pair of a name tree whose value is a usable destination, in tree
// order, bounded like the look-up.
void collectNameTree(Object* node, int depth, std::unordered_set<const Object*>* seen,
                     CollectedDests* out) {
    if (!node->isDict() || depth >= Catalog::kMaxTreeDepth || out->full()) return;
    if (!seen->insert(node).second) return;
    Object* names = node->dictGet("Names");
    if (names->isArray()) {
        const int n = names->arrayLength();
        for (int i = 0; i + 1 < n && !out->full(); i += 2) {
            Object* key = names->arrayGet(i);
            if (!key->isString()) continue;
            out->add(key->getString()->getCString(),
                     static_cast<size_t>(key->getString()->getLength()), names->arrayGet(i + 1));
        }
    }
    Object* kids = node->dictGet("Kids");
    for (int i = 0; i < kids->arrayLength(); ++i)
        collectNameTree(kids->arrayGet(i), depth + 1, seen, out);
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

Catalog::Catalog(XRef* xref, RenderingEngine* engine) : xref_(xref), engine_(engine) {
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
    // Nothing looks a page up while the tree is read: findPage's index is
    // made from the whole list on first use.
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
    pageOfDict_.clear();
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
    std::lock_guard<std::mutex> hold(pageIndexMutex_);
    if (!pageIndexMade_) indexPages();
    const auto found = pageOfDict_.find(pageDict);
    return found != pageOfDict_.end() ? found->second : nullptr;
}

void Catalog::indexPages() const {
    pageOfDict_.clear();
    pageOfDict_.reserve(pages_.size());
    // In list order, so that a later page takes a shared dictionary over.
    for (const auto& p : pages_) pageOfDict_[p->getDict()] = p.get();
    pagesSharingDict_ = pages_.size() - pageOfDict_.size();
    pageIndexMade_ = true;
}

void Catalog::listPage(size_t index, std::unique_ptr<Page> page) {
    Page* added = page.get();
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(index), std::move(page));
    std::lock_guard<std::mutex> hold(pageIndexMutex_);
    if (!pageIndexMade_) return;
    // A dictionary another page holds already changes which of them is the
    // later: the index is made anew (no edit makes such a pair today).
    if (pagesSharingDict_ != 0 || !pageOfDict_.try_emplace(added->getDict(), added).second)
        indexPages();
}

void Catalog::unlistPage(size_t index) {
    const Object* dict = pages_[index]->getDict();
    pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(index));
    std::lock_guard<std::mutex> hold(pageIndexMutex_);
    if (!pageIndexMade_) return;
    if (pagesSharingDict_ == 0)
        pageOfDict_.erase(dict);
    else
        indexPages();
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
    resolvePageNum(&dest, array);
    return dest;
}

void Catalog::resolvePageNum(LinkDest* dest, Object* array) const {
    int pageNum = 0;
    if (dest->isPageRef()) {
        // The page dictionary the reference names, as the page list holds it.
        Object* ref = array->arrayGetNF(0);
        if (Page* p = findPage(ref->fetch(xref_))) pageNum = p->getNum();
    } else if (dest->getPageIndex() < getNumPages()) {
        pageNum = dest->getPageIndex() + 1;
    }
    dest->setPageNum(pageNum);
}

// Looks the name up in the name tree as the tree is meant to be ordered: a
// leaf's pairs until a key equal to the name (found) or greater than it (not
// there); an inner node descends into the first kid whose limits hold the
// name. Bounded by depth, and a node met again on the way is not entered.
// A node found in order is searched by halves, which finds the same.
Object* Catalog::lookupNameTree(const GString* name) const {
    LockIfAny<XRef> hold(xref_);
    if (const uint64_t serial = xref_->getChangeSerial(); serial != nameNodeSerial_) {
        nameNodeOrder_.clear();
        nameNodeSerial_ = serial;
    }
    const Object* path[kMaxTreeDepth];
    Object* node = nameTree_.get();
    for (int depth = 0; node->isDict() && depth < kMaxTreeDepth; ++depth) {
        if (std::find(path, path + depth, node) != path + depth) return nullptr;
        path[depth] = node;
        Object* names = node->dictGet("Names");
        if (names->isArray()) {
            return nameNodeOrdered(node, names, true) ? leafValueOrdered(names, name)
                                                      : leafValueInOrder(names, name);
        }
        Object* kids = node->dictGet("Kids");
        if (!kids->isArray()) return nullptr;
        node = nameNodeOrdered(node, kids, false) ? kidHoldingOrdered(kids, name)
                                                  : kidHoldingInOrder(kids, name);
        if (!node) return nullptr;
    }
    return nullptr;
}

bool Catalog::nameNodeOrdered(Object* node, Object* array, bool leaf) const {
    auto [at, added] = nameNodeOrder_.try_emplace(node);
    if (added) {
        at->second.node = Retained<Object>(node);
        at->second.ordered = leaf ? leafOrdered(array) : kidsOrdered(array);
    }
    return at->second.ordered;
}

std::optional<LinkDest> Catalog::findDest(const GString* name) const {
    if (!name || !ok_) return std::nullopt;
    Object* value = Object::setNull(nullptr);
    if (dests_->isDict()) value = dests_->dictGet(name->getCString());
    if (value->isNull()) {
        Object* found = lookupNameTree(name);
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
    if (!ok_) return {};
    CollectedDests found;
    found.limit = limit;
    if (dests_->isDict()) {
        for (int i = 0; i < dests_->dictLength() && !found.full(); ++i) {
            const char* key = dests_->dictGetKey(i);
            found.add(key, std::strlen(key), dests_->dictGetVal(i));
        }
    }
    std::unordered_set<const Object*> seen;
    collectNameTree(nameTree_.get(), 0, &seen, &found);
    for (size_t i = 0; i < found.dests.size(); ++i)
        resolvePageNum(&found.dests[i].dest, found.arrays[i]);
    return std::move(found.dests);
}

// ---- Fonts --------------------------------------------------------------------

bool Catalog::cachedAdvance(int fontNum, uint64_t serial, const std::string& units,
                            double* advance) const {
    std::lock_guard<std::mutex> lock(advanceMutex_);
    const auto it = advances_.find({fontNum, serial, units});
    if (it == advances_.end()) return false;
    *advance = it->second;
    return true;
}

void Catalog::rememberAdvance(int fontNum, uint64_t serial, const std::string& units,
                              double advance) {
    std::lock_guard<std::mutex> lock(advanceMutex_);
    // A bound, for a program that measures texts without end.
    if (advances_.size() >= 256) advances_.clear();
    advances_[{fontNum, serial, units}] = advance;
}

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
    return xref_->addDictFromText(text.c_str());
}

// ---- Page-change notices --------------------------------------------------------

void Catalog::addPageChangeObserver(std::function<void(int pageNum)> observer) {
    pageObservers_.push_back(std::move(observer));
}

void Catalog::pageChanged(int pageNum) {
    for (const auto& observer : pageObservers_) observer(pageNum);
}

}  // namespace quillon
