/*
 * Keeps a page's list of Annot objects in step with the page dictionary's "Annots" array. The
 * constructor reads the array once; createAnnot and addAnnot append to both the array and the
 * list, removeAnnot takes from both, and findByDict and findAt scan the list in order.
 * generateFieldAppearances walks a form's field tree and has each widget found in this list build
 * its appearance.
 */
#include "document/Annots.h"

#include <algorithm>
#include <unordered_set>

#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/Page.h"

namespace quillon {

Annots::Annots(Page* page)
    : catalog_(page ? page->getCatalog() : nullptr),
      page_(page),
      pageDict_(page ? page->getDict() : Object::setNull(nullptr)),
      xref_(page ? page->getXRef() : nullptr) {
    Object* array = annotsArray();
    const int n = array->arrayLength();
    // A dictionary listed twice is one annotation.
    std::unordered_set<const Object*> seen;
    for (int i = 0; i < n; ++i) {
        Object* dict = array->arrayGet(i);
        // The set holds resolved dictionary addresses, so [5 0 R 5 0 R] yields one annotation;
        // skipped elements and rejected dictionaries mean list indices need not match array
        // indices.
        if (!dict->isDict() || !seen.insert(dict).second) continue;
        auto annot = std::make_unique<Annot>(dict, page_);
        if (annot->isOk()) annots_.push_back(std::move(annot));
    }
}

Annots::~Annots() = default;

Object* Annots::annotsArray() const {
    return pageDict_->dictGet("Annots");
}

Annot* Annots::getAnnot(int index) const {
    // An index equal to the count is out of range too.
    if (index < 0 || index >= getNumAnnots()) return nullptr;
    return annots_[static_cast<size_t>(index)].get();
}

Annot* Annots::createAnnot(const char* subtype, double x1, double y1, double x2, double y2) {
    Object* page = pageDict_.get();
    if (!page->isDict() || !subtype || !xref_) return nullptr;
    Object* dict = Object::makeDict(nullptr, true, xref_);
    Object* rect = dict->dictSet("Rect", Object::makeArray(nullptr));
    for (double v : {x1, y1, x2, y2}) rect->arrayInsert(Object::makeReal(nullptr, v));
    dict->dictSet("Subtype", Object::makeName(nullptr, subtype));
    dict->dictSet("Info", Object::makeName(nullptr, "Info"));
    dict->dictSet("F", Object::makeInt(nullptr, annotFlagPrint));
    dict->dictSet("Type", Object::makeName(nullptr, "Annot"));
    Object* array = annotsArray();
    if (!array->isArray()) array = page->dictSet("Annots", Object::makeArray(nullptr, true, xref_));
    // dictSet may give null, checked here; fetch resolves the array before the insert.
    array = array ? array->fetch(xref_) : nullptr;
    if (!array || !array->arrayInsert(dict)) return nullptr;
    annots_.push_back(std::make_unique<Annot>(dict, page_));
    return annots_.back().get();
}

Annot* Annots::addAnnot(Object* dict) {
    Object* page = pageDict_.get();
    if (!dict || !page->isDict()) return nullptr;
    // A reference is resolved so that findByDict compares the same addresses the list holds;
    // adopting a dictionary twice returns the existing annotation and adds no second array entry.
    dict = dict->fetch(xref_);
    if (!dict->isDict()) return nullptr;
    if (Annot* known = findByDict(dict)) return known;
    Object* array = annotsArray();
    if (!array->isArray()) array = page->dictSet("Annots", Object::makeArray(nullptr));
    if (!array || !array->arrayInsert(dict)) return nullptr;
    if (catalog_) catalog_->noteAnnotsChanged();
    // "P" is set only after the insert succeeded, so a failed adoption leaves the dictionary
    // unchanged.
    dict->dictSet("P", page);
    annots_.push_back(std::make_unique<Annot>(dict, page_));
    return annots_.back().get();
}

bool Annots::removeAt(int index) {
    // The index is checked against the list it removes from.
    Annot* annot = getAnnot(index);
    return annot && removeAnnot(annot);
}

bool Annots::removeAnnot(Annot* annot) {
    auto it = std::find_if(annots_.begin(), annots_.end(),
                           [annot](const std::unique_ptr<Annot>& a) { return a.get() == annot; });
    if (it == annots_.end()) return false;
    // Only an annotation of this list is removed; a foreign pointer returns false before anything
    // changes.
    if (catalog_) catalog_->noteAnnotsChanged();
    Object* array = annotsArray();
    array->arrayRemove(annot->getDict());
    annots_.erase(it);
    // Once the array is empty the page entry goes, and the list is cleared so both read as empty.
    if (array->isArray() && array->arrayLength() == 0) {
        pageDict_->dictRemove("Annots");
        annots_.clear();
    }
    return true;
}

Annot* Annots::findByDict(Object* dict) const {
    for (const auto& a : annots_)
        if (a->getDict() == dict) return a.get();
    return nullptr;
}

Annot* Annots::findAt(double x, double y) const {
    for (const auto& a : annots_) {
        double x1, y1, x2, y2;
        a->getRect(&x1, &y1, &x2, &y2);
        // Bounds are inclusive: rectangle (0, 0, 10, 10) holds (10, 5). A rectangle stored with x1
        // > x2 by setRect holds no point.
        if (x1 <= x && x <= x2 && y1 <= y && y <= y2) return a.get();
    }
    return nullptr;
}

namespace {

// Every widget of field and its descendants that is an annotation of annots
// gets its appearance. The form's tree is already bounded (each dictionary
// once, a depth limit).
void generateForTree(Annots* annots, FormField* field, Object* acroForm, bool displayOnly) {
    // Widgets are matched by dictionary address, so those on other pages are not in this list and
    // are skipped.
    for (int i = 0; i < field->getNumWidgets(); ++i)
        if (Annot* annot = annots->findByDict(field->getWidget(i)->getDict()))
            annot->generateFieldAppearance(acroForm, displayOnly);
    for (int i = 0; i < field->getNumChildren(); ++i)
        generateForTree(annots, field->getChild(i), acroForm, displayOnly);
}

}  // namespace

int Annots::generateFieldAppearances(Form* form, bool displayOnly) {
    if (!form) return 0;
    for (int i = 0; i < form->getNumFields(); ++i)
        generateForTree(this, form->getField(i), form->getAcroForm(), displayOnly);
    // The count is of root fields, not of appearances made.
    return form->getNumFields();
}

}  // namespace quillon
