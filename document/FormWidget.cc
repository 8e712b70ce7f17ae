#include "document/FormWidget.h"

#include <algorithm>

#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/Page.h"

namespace quillon {

FormWidget::FormWidget(FormField* field, Object* dict, Kind kind, int index)
    : kind_(kind),
      dict_(dict),
      xref_(field->getForm()->getXRef()),
      catalog_(field->getForm()->getCatalog()),
      index_(index),
      field_(field) {
    Object* rect = dict->dictGet("Rect");
    if (rect->isArray() && rect->arrayLength() == 4) {
        double v[4];
        for (int i = 0; i < 4; ++i) v[i] = rect->arrayGet(i)->getNum();
        x1_ = std::min(v[0], v[2]);
        x2_ = std::max(v[0], v[2]);
        y1_ = std::min(v[1], v[3]);
        y2_ = std::max(v[1], v[3]);
    }
}

FormWidget::~FormWidget() = default;

bool FormWidget::isReadOnly() const {
    return field_->isReadOnly();
}

Annot* FormWidget::getAnnot() {
    // An annotation removed since the last look (or its page deleted) is
    // gone, one adopted by a page is new: a kept pointer is only trusted
    // while no annotation list changed.
    const uint64_t generation = catalog_->getAnnotGeneration();
    if (annotLooked_ && generation == annotGeneration_) return annot_;
    annotLooked_ = true;
    annotGeneration_ = generation;
    Page* page = catalog_->findPage(dict_->dictGet("P"));
    Annots* annots = page ? page->getAnnots() : nullptr;
    annot_ = annots ? annots->findByDict(dict_.get()) : nullptr;
    // Many forms leave "P" out; the widget is then looked for on every page,
    // so its appearance can still be drawn.
    if (!annot_) annot_ = catalog_->findAnnot(dict_.get());
    return annot_;
}

int FormWidget::getPageNum() {
    Annot* annot = getAnnot();
    return annot ? annot->getPageNum() : 0;
}

void FormWidget::getRect(double* x1, double* y1, double* x2, double* y2) const {
    *x1 = x1_;
    *y1 = y1_;
    *x2 = x2_;
    *y2 = y2_;
}

void FormWidget::regenerateAppearance() {
    if (Annot* annot = getAnnot()) annot->generateFieldAppearance(field_->getForm()->getAcroForm());
}

}  // namespace quillon
