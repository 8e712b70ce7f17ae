#include "document/Annot.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/base/GString.h"
#include "core/pdf/XRef.h"
#include "document/AnnotBorderStyle.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "document/PrintOptions.h"

namespace quillon {

Annot::Annot(Object* dict, Page* page)
    : page_(page),
      xref_(page ? page->getXRef() : nullptr),
      dict_(dict ? dict->fetch(page ? page->getXRef() : nullptr) : Object::setNull(nullptr)),
      borderStyle_(std::make_unique<AnnotBorderStyle>()) {
    load();
}

Annot::~Annot() = default;

void Annot::load() {
    usable_ = false;
    Object* dict = dict_.get();
    if (!dict->isDict()) return;
    Object* subtype = dict->dictGet("Subtype");
    haveSubtype_ = subtype->isName();
    subtype_ = haveSubtype_ ? subtype->getName() : "";

    x1_ = y1_ = x2_ = y2_ = 0;
    Object* rect = dict->dictGet("Rect");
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
    chooseAppearance(ap->isDict() ? ap : dict->dictGet("KZP"));
    usable_ = true;
}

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

int Annot::getPageNum() const {
    return page_ ? page_->getNum() : 0;
}

Object* Annot::getAppearance(Object** appearDict) const {
    if (appearDict) *appearDict = appearDict_ ? appearDict_.get() : Object::setNull(nullptr);
    return appearance_.get();
}

bool Annot::isSubtype(const char* name) const {
    return haveSubtype_ && name && strcasecmp(subtype_.c_str(), name) == 0;
}

// ---- Editing -------------------------------------------------------------------

int Annot::setRect(double x1, double y1, double x2, double y2) {
    (void)x1, (void)y1, (void)x2, (void)y2;
    return 0;
}

int Annot::setSubtype(const char* name) {
    (void)name;
    return 0;
}

int Annot::setNormalAppearance(Object* stream) {
    (void)stream;
    return 0;
}

int Annot::setPrivateAppearance(Object* stream) {
    (void)stream;
    return 0;
}

int Annot::setWatermarkAppearance(Object* stream) {
    (void)stream;
    return 0;
}

int Annot::setAppearanceContent(const GString* content, const char* fontName) {
    (void)content, (void)fontName;
    return 0;
}

// ---- Seal parts and fields -----------------------------------------------------

bool Annot::getChild(int index, Annot** out) {
    (void)index;
    if (out) *out = nullptr;
    return false;
}

Annot* Annot::getParent() {
    return nullptr;
}

Object* Annot::lookupInherited(Object* dict, const char* key) {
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
    return printOptions && printOptions->printing == 1 && printOptions->annotFilter != 0;
}

bool Annot::isDrawn(const PrintOptions* printOptions) const {
    if (!usable_ || (flags_ & annotFlagHidden)) return false;
    if (isPrinting(printOptions)) return (flags_ & annotFlagPrint) != 0 && !sealPrintFlag_;
    return (flags_ & annotFlagNoView) == 0;
}

Object* Annot::getWatermarkAppearance() const {
    Object* n = dict_->dictGet("WM")->dictGet("N");
    return n->isStream() ? n : nullptr;
}

GString* Annot::getAppearanceBuffer() {
    if (!appearBuf_) appearBuf_ = std::make_unique<GString>();
    return appearBuf_.get();
}

}  // namespace quillon
