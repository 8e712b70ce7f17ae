/*
 * Choice widget that reads "Opt" from its own dictionary into options and marks as selected the
 * ones the inherited "V" names. It then hands the list to the field, which replaces the previous
 * list, so the last widget loaded with an "Opt" array sets the field's options. Only typed text is
 * reported or set as text.
 */
#include "document/FormWidgetChoice.h"

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "document/Form.h"
#include "document/FormFieldChoice.h"

namespace quillon {

namespace {

// Equal as text, whatever encoding each side uses.
bool sameText(const GString* a, const GString* b) {
    // Both sides are compared as wide text, so a PDFDocEncoding string and a UTF-16 string holding
    // the same characters match.
    GWideString wa, wb;
    a->toWide(&wa);
    b->toWide(&wb);
    if (wa.getLength() != wb.getLength()) return false;
    for (int i = 0; i < wa.getLength(); ++i)
        if (wa.getCString()[i] != wb.getCString()[i]) return false;
    return true;
}

// Anything that is not a string gives an empty string.
std::unique_ptr<GString> stringOf(Object* obj) {
    if (obj->isString()) return std::unique_ptr<GString>(obj->getString()->copy());
    return std::make_unique<GString>("", 0, 0);
}

}  // namespace

FormWidgetChoice::FormWidgetChoice(FormFieldChoice* field, Object* dict, int index)
    : FormWidget(field, dict, kindChoice, index), parent_(field) {}

void FormWidgetChoice::loadValue() {
    Object* opt = dict_->dictGet("Opt");
    if (!opt->isArray()) return;
    std::vector<FormFieldChoice::Option> options;
    for (int i = 0; i < opt->arrayLength(); ++i) {
        Object* item = opt->arrayGet(i);
        FormFieldChoice::Option option;
        if (item->isString()) {
            option.exportValue = stringOf(item);
            option.text = stringOf(item);
        } else if (item->isArray() && item->arrayLength() >= 2) {
            option.exportValue = stringOf(item->arrayGet(0));
            option.text = stringOf(item->arrayGet(1));
        } else {
            option.exportValue = stringOf(item);
            option.text = stringOf(item);
        }
        // V names an option by its display text, and most writers by its
        // export value: either selects it.
        auto names = [&option](Object* v) {
            return v->isString() && (sameText(option.text.get(), v->getString()) ||
                                     sameText(option.exportValue.get(), v->getString()));
        };
        Object* v = Form::fieldLookup(dict_.get(), "V");
        option.selected = names(v);
        // When "V" is an array, any of its strings that names the option selects it.
        for (int k = 0; !option.selected && v->isArray() && k < v->arrayLength(); ++k)
            option.selected = names(v->arrayGet(k));
        // Only the display text is converted to UTF-16 with FE FF. The export value keeps the
        // file's bytes, so a "V" written from it matches what the file uses.
        if (!option.text->isUnicode()) option.text = FormField::toUnicodeText(option.text.get());
        options.push_back(std::move(option));
    }
    parent_->setOptions(std::move(options));
}

bool FormWidgetChoice::getValueText(GWideString* out) const {
    // Selected options are not reported here, only the typed text of an editable field.
    if (!parent_->isEditable() || !parent_->getEditedValue()) return false;
    parent_->getEditedValue()->toWide(out);
    return true;
}

bool FormWidgetChoice::setValueText(const GWideString* text) {
    // A read-only or non-editable field ignores the text but still reports success.
    if (isReadOnly() || !parent_->isEditable()) return true;
    parent_->setEditedValue(FormField::fromWide(text));
    parent_->updateStoredValue();
    return true;
}

}  // namespace quillon
