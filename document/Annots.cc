#include "document/Annots.h"

#include <unordered_set>

#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Catalog.h"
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
    if (index < 0 || index >= getNumAnnots()) return nullptr;
    return annots_[static_cast<size_t>(index)].get();
}

Annot* Annots::createAnnot(const char* subtype, double x1, double y1, double x2, double y2) {
    (void)subtype, (void)x1, (void)y1, (void)x2, (void)y2;
    return nullptr;
}

Annot* Annots::addAnnot(Object* dict) {
    (void)dict;
    return nullptr;
}

bool Annots::removeAt(int index) {
    (void)index;
    return false;
}

bool Annots::removeAnnot(Annot* annot) {
    (void)annot;
    return false;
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
        if (x1 <= x && x <= x2 && y1 <= y && y <= y2) return a.get();
    }
    return nullptr;
}

}  // namespace quillon
