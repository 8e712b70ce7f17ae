/*
 * Links a text-field widget to its parent FormFieldText through parent_. Loading copies a string
 * default into the parent's content when no value is stored. Reading and writing the widget's text
 * go straight through the parent's content.
 */
#include "document/FormWidgetText.h"

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "document/Form.h"
#include "document/FormFieldText.h"

namespace quillon {

FormWidgetText::FormWidgetText(FormFieldText* field, Object* dict, int index)
    : FormWidget(field, dict, kindText, index), parent_(field) {}

void FormWidgetText::loadValue() {
    if (Form::fieldLookup(dict_.get(), "V")->isString()) return;
    Object* dv = Form::fieldLookup(dict_.get(), "DV");
    if (!dv->isString()) return;
    const GString* text = dv->getString();
    // A Unicode default needs more than 2 bytes and any other default at least 1; a shorter
    // default is not applied.
    if (text->isUnicode() ? text->getLength() > 2 : text->getLength() > 0)
        parent_->setDefaultContent(FormField::toUnicodeText(text));
}

bool FormWidgetText::getValueText(GWideString* out) const {
    const GString* content = parent_->getContent();
    // A field with no content yields false and leaves out untouched.
    if (!content) return false;
    content->toWide(out);
    return true;
}

bool FormWidgetText::setValueText(const GWideString* text) {
    parent_->setContent(FormField::fromWide(text).release());
    return true;
}

}  // namespace quillon
