/*
 * Choice field whose options are filled in by its widgets' loadValue through setOptions. The
 * selection and the typed text are held in memory until updateStoredValue writes "V" into the
 * field's dictionary and draws every widget again.
 */
#include "document/FormFieldChoice.h"

#include "document/Form.h"
#include "document/FormWidgetChoice.h"

namespace quillon {

FormFieldChoice::FormFieldChoice(Form* form, Object* dict, FormField* parent)
    : FormField(form, dict, parent, kindChoice) {}

const FormFieldChoice::Option* FormFieldChoice::getOption(int i) const {
    if (i < 0 || i >= getNumOptions()) return nullptr;
    return &options_[static_cast<size_t>(i)];
}

bool FormFieldChoice::isEditable() const {
    return (getFlags() & Form::flagEdit) != 0;
}

bool FormFieldChoice::isMultiSelect() const {
    return (getFlags() & Form::flagMultiSelect) != 0;
}

bool FormFieldChoice::select(int i) {
    if (i < 0 || i >= getNumOptions()) return false;
    // A single-select field allows at most one option, so the earlier choice is cleared first.
    if (!isMultiSelect()) deselectAll();
    options_[static_cast<size_t>(i)].selected = true;
    // Selecting drops the typed text, so updateStoredValue writes the export values of the
    // options.
    edited_.reset();
    return true;
}

void FormFieldChoice::deselectAll() {
    for (Option& option : options_) option.selected = false;
}

void FormFieldChoice::setEditedValue(std::unique_ptr<GString> text) {
    deselectAll();
    edited_ = std::move(text);
}

void FormFieldChoice::updateStoredValue() {
    Object* value = nullptr;
    // Typed text counts only while the Edit flag is set; otherwise the selected options decide the
    // value.
    if (isEditable() && edited_) {
        Object::makeString(&value, edited_->copy());
    } else {
        std::vector<const Option*> chosen;
        for (const Option& option : options_)
            if (option.selected) chosen.push_back(&option);
        // With one option selected, "V" becomes its export value as a string. With none it becomes
        // an empty string, and with two or more it becomes an array of their export values in
        // option order.
        if (chosen.size() == 1) {
            Object::makeString(&value, chosen[0]->exportValue->copy());
        } else if (chosen.empty()) {
            Object::makeString(&value, new GString("", 0, 0));
        } else {
            Object::makeArray(&value);
            for (const Option* option : chosen)
                value->arrayInsert(Object::makeString(nullptr, option->exportValue->copy()));
        }
    }
    // The value belongs to the field, which is also the widget when the two
    // share one dictionary.
    dict_->dictSet("V", value);
    // Redrawn after the write, so each widget's appearance shows the new "V".
    regenerateAppearances();
}

std::unique_ptr<FormWidget> FormFieldChoice::makeWidget(Object* dict, int index) {
    return std::make_unique<FormWidgetChoice>(this, dict, index);
}

}  // namespace quillon
