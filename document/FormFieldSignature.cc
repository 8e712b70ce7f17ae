/*
 * Signature field whose only change to the base field is that its widgets are made as signature
 * widgets.
 */
#include "document/FormFieldSignature.h"

#include "document/FormWidgetSignature.h"

namespace quillon {

FormFieldSignature::FormFieldSignature(Form* form, Object* dict, FormField* parent)
    : FormField(form, dict, parent, kindSignature) {}

std::unique_ptr<FormWidget> FormFieldSignature::makeWidget(Object* dict, int index) {
    return std::make_unique<FormWidgetSignature>(this, dict, index);
}

}  // namespace quillon
