/*
 * Text field whose value is the "V" of its own dictionary. A "DV" stored at load stands in for a
 * missing "V" until setContent writes a real one.
 */
#include "document/FormFieldText.h"

#include "core/base/GWideString.h"
#include "document/FormWidgetText.h"

namespace quillon {

FormFieldText::FormFieldText(Form* form, Object* dict, FormField* parent)
    : FormField(form, dict, parent, kindText) {}

const GString* FormFieldText::getContent() const {
    Object* v = dict_->dictGet("V");
    if (v->isString()) return v->getString();
    return default_.get();
}

void FormFieldText::setContent(GString* text) {
    if (!text) return;
    dict_->dictSet("V", Object::makeString(nullptr, text));
    // Once "V" is written, the stored default must not show through again.
    default_.reset();
    regenerateAppearances();
}

bool FormFieldText::getValueText(GWideString* out) const {
    // The inherited "V" comes first, read through Parent by the base. This differs from
    // getContent, which reads only the field's own "V".
    if (FormField::getValueText(out)) return true;
    if (!default_) return false;
    default_->toWide(out);
    return true;
}

std::unique_ptr<FormWidget> FormFieldText::makeWidget(Object* dict, int index) {
    return std::make_unique<FormWidgetText>(this, dict, index);
}

}  // namespace quillon
