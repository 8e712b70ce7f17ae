/*
 * Wraps one annotation dictionary of a page and caches what drawing needs. The constructor
 * resolves the dictionary, and load reads the subtype, an ordered rectangle, the flags and the
 * border style, then picks the appearance stream from AP or, failing that, from the KZP entry. The
 * setters write the dictionary and update the cached fields together. Appearance content is
 * wrapped in a form XObject dictionary built by appearanceDict, then either stored through
 * setNormalAppearance or only held for display. Children and parents are found through the page's
 * catalog, and the print options together with the flags decide whether the annotation is drawn.
 */
#include "document/Annot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <unordered_set>

#include "core/base/GString.h"
#include "core/base/StringUtil.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/AnnotBorderStyle.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "document/PrintOptions.h"
#include "document/RenderingEngine.h"

namespace quillon {

// The dictionary is fetched through the page's cross-reference table, so an indirect reference
// resolves; without a page there is no table. The cache is loaded at once.
Annot::Annot(Object* dict, Page* page)
    : page_(page),
      xref_(page ? page->getXRef() : nullptr),
      dict_(dict ? dict->fetch(page ? page->getXRef() : nullptr) : Object::setNull(nullptr)),
      borderStyle_(std::make_unique<AnnotBorderStyle>()) {
    load();
}

Annot::~Annot() = default;

void Annot::load() {
    // usable_ becomes true only when load reaches its end; a non-dictionary leaves the annotation
    // unusable, so isDrawn answers false.
    usable_ = false;
    Object* dict = dict_.get();
    if (!dict->isDict()) return;
    Object* subtype = dict->dictGet("Subtype");
    haveSubtype_ = subtype->isName();
    subtype_ = haveSubtype_ ? subtype->getName() : "";

    x1_ = y1_ = x2_ = y2_ = 0;
    Object* rect = dict->dictGet("Rect");
    // The corners are ordered: [100 200 50 80] gives x1 50, y1 80, x2 100, y2 200. An entry that
    // is not a number counts as 0, and an array of any other length leaves all four at 0.
    if (rect->isArray() && rect->arrayLength() == 4) {
        double v[4];
        for (int i = 0; i < 4; ++i) {
            Object* e = rect->arrayGet(i);
            v[i] = e->isNum() ? e->getNum() : 0;
        }
        x1_ = std::min(v[0], v[2]);
        x2_ = std::max(v[0], v[2]);
        y1_ = std::min(v[1], v[3]);
        y2_ = std::max(v[1], v[3]);
    }
    Object* f = dict->dictGet("F");
    flags_ = f->isInt() ? f->getInt() : 0;
    borderStyle_->read(dict);

    Object* ap = dict->dictGet("AP");
    // KZP is the entry setPrivateAppearance writes; it is read only when AP is not a dictionary.
    chooseAppearance(ap->isDict() ? ap : dict->dictGet("KZP"));
    usable_ = true;
}

// appearDict_ ends as the given dictionary, or as its N sub-dictionary when AS names a state. If N
// is not a dictionary there, no stream is chosen but appearDict_ still holds the outer dictionary.
void Annot::chooseAppearance(Object* dict) {
    appearance_.reset();
    appearDict_.reset();
    if (!dict->isDict()) return;
    appearDict_ = Retained<Object>(dict);
    Object* as = dict_->dictGet("AS");
    Object* normal = dict->dictGet("N");
    if (as->isName()) {
        // A state name picks one stream of the normal sub-dictionary; a
        // missing state shows the "Off" one.
        if (!normal->isDict()) return;
        appearDict_ = Retained<Object>(normal);
        Object* chosen = normal->dictGet(as->getName());
        if (!chosen->isStream()) chosen = normal->dictGet("Off");
        if (chosen->isStream()) appearance_ = Retained<Object>(chosen);
    } else if (normal->isStream()) {
        appearance_ = Retained<Object>(normal);
    }
}

// ---- Reading -----------------------------------------------------------------

void Annot::getRect(double* x1, double* y1, double* x2, double* y2) const {
    *x1 = x1_;
    *y1 = y1_;
    *x2 = x2_;
    *y2 = y2_;
}

// Zero when the annotation has no page.
int Annot::getPageNum() const {
    return page_ ? page_->getNum() : 0;
}

// appearDict receives a null object when there is no appearance dictionary; the answer itself may
// be null.
Object* Annot::getAppearance(Object** appearDict) const {
    if (appearDict) *appearDict = appearDict_ ? appearDict_.get() : Object::setNull(nullptr);
    return appearance_.get();
}

// Case is ignored; false when the dictionary has no name subtype or name is null.
bool Annot::isSubtype(const char* name) const {
    return haveSubtype_ && name && compareNoCase(subtype_.c_str(), name) == 0;
}

// ---- Editing -------------------------------------------------------------------

namespace {

// A new direct array of the numbers as reals.
Object* realArray(std::initializer_list<double> values) {
    Object* array = Object::makeArray(nullptr);
    for (double v : values) array->arrayInsert(Object::makeReal(nullptr, v));
    return array;
}

// A new direct dictionary {key: value}.
Object* dictOf(const char* key, Object* value) {
    Object* dict = Object::makeDict(nullptr);
    dict->dictSet(key, value);
    return dict;
}

}  // namespace

// Unlike load, the corners are stored as given and are not ordered.
int Annot::setRect(double x1, double y1, double x2, double y2) {
    if (!dict_->isDict()) return 0;
    dict_->dictSet("Rect", realArray({x1, y1, x2, y2}));
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    return 1;
}

int Annot::setSubtype(const char* name) {
    if (!dict_->isDict() || !name) return 0;
    dict_->dictSet("Subtype", Object::makeName(nullptr, name));
    subtype_ = name;
    haveSubtype_ = true;
    return 1;
}

// The stream replaces an existing slot: first the one for the current state, then "Off", else a
// stream N. Otherwise a whole new AP is written, replacing any earlier one, and the answer is 0
// even though the stream was stored.
int Annot::setNormalAppearance(Object* stream) {
    if (!dict_->isDict() || !stream || !stream->isStream()) return 0;
    appearance_ = Retained<Object>(stream);
    Object* ap = dict_->dictGet("AP");
    Object* as = dict_->dictGet("AS");
    if (ap->isDict() && as->isName()) {
        Object* normal = ap->dictGet("N");
        if (normal->isDict()) {
            appearDict_ = Retained<Object>(normal);
            for (const char* state : {as->getName(), "Off"}) {
                if (normal->dictGet(state)->isStream()) {
                    normal->dictSet(state, stream);
                    return 1;
                }
            }
        }
    } else if (ap->isDict() && ap->dictGet("N")->isStream()) {
        appearDict_ = Retained<Object>(ap);
        ap->dictSet("N", stream);
        return 1;
    }
    // A new AP. With an appearance state the stream goes under that state,
    // so that reading the annotation again finds the appearance just set.
    Object* fresh = as->isName() ? dictOf("N", dictOf(as->getName(), stream)) : dictOf("N", stream);
    // The value dictSet answers is the object kept in the dictionary, so appearDict_ points into
    // the stored AP.
    fresh = dict_->dictSet("AP", fresh);
    appearDict_ = Retained<Object>(as->isName() ? fresh->dictGet("N") : fresh);
    return 0;
}

// Written under KZP, which load falls back to when AP is not a dictionary.
int Annot::setPrivateAppearance(Object* stream) {
    if (!dict_->isDict() || !stream || !stream->isStream()) return 0;
    appearance_ = Retained<Object>(stream);
    appearDict_ = Retained<Object>(dict_->dictSet("KZP", dictOf("N", stream)));
    return 1;
}

// Only appearDict_ changes; the stream is read back through getWatermarkAppearance, not as the
// current appearance.
int Annot::setWatermarkAppearance(Object* stream) {
    if (!dict_->isDict() || !stream || !stream->isStream()) return 0;
    appearDict_ = Retained<Object>(dict_->dictSet("WM", dictOf("N", stream)));
    return 1;
}

namespace {

// The dictionary of a form XObject drawn by content, with fontName in its
// resources: the current appearance's entries when there is one (its
// filter and length describe the old bytes and go), else a form over the
// rectangle. fallback: the font put under fontName when find finds none.
template <typename FindFont>
Retained<Object> appearanceDict(XRef* xref, Object* current, double width, double height,
                                const char* fontName, Object* fallback, const FindFont& find) {
    // held keeps the new dictionary alive across the calls below and is what the caller receives.
    Object* dict = Object::makeDict(nullptr, false, xref);
    Retained<Object> held(dict);
    Object* old = current ? current->streamGetDict() : nullptr;
    if (old && old->isDict()) {
        for (int i = 0; i < old->dictLength(); ++i) {
            const char* key = old->dictGetKey(i);
            if (std::strcmp(key, "Filter") == 0 || std::strcmp(key, "DecodeParms") == 0 ||
                std::strcmp(key, "Length") == 0)
                continue;
            // The unresolved values are copied, so indirect references stay references.
            dict->dictSet(key, old->dictGetValNF(i));
        }
    } else {
        dict->dictSet("Subtype", Object::makeName(nullptr, "Form"));
        dict->dictSet("BBox", realArray({0, 0, width, height}));
        dict->dictSet("Type", Object::makeName(nullptr, "XObject"));
        dict->dictSet("FormType", Object::makeInt(nullptr, 1));
        dict->dictSet("Matrix", realArray({1, 0, 0, 1, 0, 0}));
    }
    Object* resources = dict->dictGet("Resources");
    if (!resources->isDict()) resources = dict->dictSet("Resources", Object::makeDict(nullptr));
    Object* procSet = resources->dictGet("ProcSet");
    if (!procSet->isArray()) procSet = resources->dictSet("ProcSet", Object::makeArray(nullptr));
    // PDF is put first and Text second unless already there: [/ImageB] becomes [/PDF /Text
    // /ImageB].
    if (!procSet->arrayGet(0)->isNameNamed("PDF"))
        procSet->arrayInsert(Object::makeName(nullptr, "PDF"), 0);
    if (!procSet->arrayGet(1)->isNameNamed("Text"))
        procSet->arrayInsert(Object::makeName(nullptr, "Text"), 1);
    Object* fonts = resources->dictGet("Font");
    if (!fonts->isDict()) fonts = resources->dictSet("Font", Object::makeDict(nullptr));
    // A font already present under fontName is kept. Otherwise the catalog's font is tried first,
    // then the fallback; with neither, no font is added.
    if (fontName && *fontName && !fonts->dictGet(fontName)->isDict()) {
        if (Object* font = find(fontName))
            fonts->dictSet(fontName, font);
        else if (fallback && fallback->isDict())
            fonts->dictSet(fontName, fallback);
    }
    dict->dictRemove("Filter");
    return held;
}

}  // namespace

// The bounding box of a new form comes from the cached rectangle. The content is stored
// Flate-compressed and, through setNormalAppearance, in the annotation's AP, so that call's result
// is the answer.
int Annot::setAppearanceContent(const GString* content, const char* fontName) {
    if (!dict_->isDict() || !content || !xref_) return 0;
    auto find = [this](const char* name) -> Object* {
        Catalog* catalog = page_ ? page_->getCatalog() : nullptr;
        return catalog ? catalog->findFont(name, getPageNum()) : nullptr;
    };
    Retained<Object> dict =
        appearanceDict(xref_, appearance_.get(), x2_ - x1_, y2_ - y1_, fontName, nullptr, find);
    // The stream takes its own reference on the dictionary.
    Object* slot = dict.get();
    Stream* bytes =
        xref_->makeStream(content->getCString(), content->getLength(), &slot, streamFlate);
    if (!bytes) return 0;
    Object* stream = Object::makeStream(nullptr, bytes, true, xref_);
    const int result = setNormalAppearance(stream);
    if (page_) page_->notifyChanged();
    return result;
}

// Only appearance_ changes: the annotation's dictionary is left as it was, and the next load picks
// the stored appearance again.
int Annot::showAppearanceContent(const GString* content, const char* fontName, Object* fallback) {
    if (!dict_->isDict() || !content || !xref_) return 0;
    auto find = [this](const char* name) -> Object* {
        Catalog* catalog = page_ ? page_->getCatalog() : nullptr;
        return catalog ? catalog->findFont(name, getPageNum()) : nullptr;
    };
    Retained<Object> dict =
        appearanceDict(xref_, appearance_.get(), x2_ - x1_, y2_ - y1_, fontName, fallback, find);
    Object* slot = dict.get();
    // Unfiltered and direct: nothing of the document holds it, so nothing
    // writes it.
    Stream* bytes = xref_->makeStream(content->getCString(), content->getLength(), &slot, 0);
    if (!bytes) return 0;
    appearance_ = Retained<Object>(Object::makeStream(nullptr, bytes, false, xref_));
    if (page_) page_->notifyChanged();
    return 1;
}

// ---- Seal parts and fields -----------------------------------------------------

bool Annot::getChild(int index, Annot** out) {
    if (out) *out = nullptr;
    Object* list = dict_->dictGet("ChildList");
    // ChildList holds pairs of page and annotation, so a list of 5 entries has 2 children and
    // index 2 is out of range. A null out only checks the index.
    if (!list->isArray() || index < 0 || index >= list->arrayLength() / 2) return false;
    if (!out) return true;
    Catalog* catalog = page_ ? page_->getCatalog() : nullptr;
    // Without a catalog the index is valid but *out stays null.
    if (!catalog) return true;
    Object* child = list->arrayGet(2 * index + 1);
    // The child's own page is searched first, then the whole catalog.
    if (Page* page = catalog->findPage(list->arrayGet(2 * index)))
        if (Annots* annots = page->getAnnots()) *out = annots->findByDict(child);
    if (!*out) *out = catalog->findAnnot(child);
    return true;
}

Annot* Annot::getParent() {
    Object* parent = dict_->dictGet("Parent");
    Catalog* catalog = page_ ? page_->getCatalog() : nullptr;
    if (!parent->isDict() || !catalog) return nullptr;
    // The page named by this annotation's P entry is searched first, then the whole catalog.
    if (Page* page = catalog->findPage(dict_->dictGet("P")))
        if (Annots* annots = page->getAnnots())
            if (Annot* found = annots->findByDict(parent)) return found;
    return catalog->findAnnot(parent);
}

Object* Annot::lookupInherited(Object* dict, const char* key) {
    // seen stops a Parent chain that loops; at most kMaxParentDepth + 1 dictionaries are read. The
    // first non-null value wins, else a null object.
    std::unordered_set<const Object*> seen;
    for (int depth = 0; dict && dict->isDict() && depth <= kMaxParentDepth; ++depth) {
        if (!seen.insert(dict).second) break;
        Object* value = dict->dictGet(key);
        if (!value->isNull()) return value;
        dict = dict->dictGet("Parent");
    }
    return Object::setNull(nullptr);
}

// ---- Drawing -----------------------------------------------------------------------

bool Annot::isPrinting(const PrintOptions* printOptions) {
    // Printing needs both printing == 1 and a non-zero annotation filter; anything else is treated
    // as viewing.
    return printOptions && printOptions->printing == 1 && printOptions->annotFilter != 0;
}

bool Annot::isDrawn(const PrintOptions* printOptions) const {
    // Hidden annotations and unusable ones are never drawn. When printing, the print flag is
    // needed and sealPrintFlag_ must be off; when viewing, only NoView stops drawing.
    if (!usable_ || (flags_ & annotFlagHidden)) return false;
    if (isPrinting(printOptions)) return (flags_ & annotFlagPrint) != 0 && !sealPrintFlag_;
    return (flags_ & annotFlagNoView) == 0;
}

Object* Annot::getWatermarkAppearance() const {
    // Null unless WM holds a stream under N.
    Object* n = dict_->dictGet("WM")->dictGet("N");
    return n->isStream() ? n : nullptr;
}

GString* Annot::getAppearanceBuffer() {
    // Made on the first call; every later call answers the same buffer, owned by the annotation.
    if (!appearBuf_) appearBuf_ = std::make_unique<GString>();
    return appearBuf_.get();
}

int Annot::generateFieldAppearance(Object* acroForm, bool displayOnly) {
    Catalog* catalog = page_ ? page_->getCatalog() : nullptr;
    RenderingEngine* engine = catalog ? catalog->getEngine() : nullptr;
    // Zero when there is no page, catalog or rendering engine.
    return engine ? engine->generateFieldAppearance(this, acroForm, displayOnly) : 0;
}

}  // namespace quillon
