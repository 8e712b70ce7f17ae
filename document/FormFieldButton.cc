/*
 * Button field that works out its kind from the inherited Ff and keeps track of which widget is
 * on. setState is the field's half of a handshake with FormWidgetButton::setState: the widget asks
 * the field first. The field then switches its other widgets off with fromParent set, so they do
 * not call back.
 */
#include "document/FormFieldButton.h"

#include "document/Form.h"
#include "document/FormWidgetButton.h"

namespace quillon {

FormFieldButton::FormFieldButton(Form* form, Object* dict, FormField* parent)
    : FormField(form, dict, parent, kindButton) {}

int FormFieldButton::getButtonType() const {
    const int flags = getFlags();
    // The radio bit is tested first, so a field with both the radio and push bits counts as radio.
    if (flags & Form::flagRadio) return radioButton;
    if (flags & Form::flagPushbutton) return pushButton;
    return checkBox;
}

std::unique_ptr<FormWidget> FormFieldButton::makeWidget(Object* dict, int index) {
    return std::make_unique<FormWidgetButton>(this, dict, index);
}

bool FormFieldButton::setState(int widget, bool on, bool write) {
    if (isReadOnly()) return false;
    if (getButtonType() == pushButton) return true;
    if (!on && noAllOff_) return false;
    if (!on) {
        active_ = -1;
        if (write) dict_->dictSet("V", Object::makeName(nullptr, "Off"));
        return true;
    }
    active_ = widget;
    for (int i = 0; i < getNumWidgets(); ++i) {
        if (i == widget) continue;
        // With fromParent true, the sibling does not call back into this method.
        static_cast<FormWidgetButton*>(getWidget(i))->setState(false, true, write);
    }
    auto* activeWidget = static_cast<FormWidgetButton*>(getWidget(widget));
    const GString* onStr = activeWidget ? activeWidget->getOnStr() : nullptr;
    // Without an on-state name, the widget is marked active but no "V" is written.
    if (write && onStr) dict_->dictSet("V", Object::makeName(nullptr, onStr->getCString()));
    return true;
}

}  // namespace quillon
