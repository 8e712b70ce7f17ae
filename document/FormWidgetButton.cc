/*
 * Button widget that reads its on-state name from "AP" at load and starts switched on, without
 * writing, when "AS" names a state other than Off. A text set through setValueText becomes on or
 * off and goes through the field's setState, which switches the siblings off. Afterwards only
 * widgets with no appearance for their state are drawn again.
 */
#include "document/FormWidgetButton.h"

#include <string>

#include "core/base/GWideString.h"
#include "core/base/StringUtil.h"
#include "document/Form.h"
#include "document/FormFieldButton.h"

namespace quillon {

FormWidgetButton::FormWidgetButton(FormFieldButton* field, Object* dict, int index)
    : FormWidget(field, dict, kindButton, index), parent_(field) {}

void FormWidgetButton::loadValue() {
    if (parent_->getButtonType() != FormFieldButton::pushButton) {
        Object* ap = dict_->dictGet("AP");
        // Every entry of "AP" is scanned. Any key other than Off with a stream value gives the
        // on-state name, and a later one replaces an earlier one.
        const int n = ap->isDict() ? ap->dictLength() : 0;
        for (int i = 0; i < n; ++i) {
            Object* states = ap->dictGetVal(i);
            if (states->isStream()) {
                onStr_ = std::make_unique<GString>("D");
                continue;
            }
            if (!states->isDict()) continue;
            for (int k = 0; k < states->dictLength(); ++k) {
                const char* key = states->dictGetKey(k);
                if (key && std::string(key) != "Off" && states->dictGetVal(k)->isStream())
                    onStr_ = std::make_unique<GString>(key);
            }
        }
    }
    // Looked up through Parent, so "AS" on an ancestor also counts.
    Object* as = Form::fieldLookup(dict_.get(), "AS");
    // Remembered only: loading writes nothing into the document.
    if (as->isName() && !as->isNameNamed("Off")) setState(true, false, false);
}

bool FormWidgetButton::getValueText(GWideString* out) const {
    out->append(state_ ? u"true" : u"false");
    return true;
}

bool FormWidgetButton::setValueText(const GWideString* text) {
    std::string ascii;
    // Characters from 0x80 up become '?', so only the ASCII "false" in any case matches. For
    // example, "FALSE" switches off and "yes" switches on.
    for (int i = 0; text && i < text->getLength(); ++i) {
        const char16_t c = text->getCString()[i];
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    }
    // A refused change leaves every widget as it was, draws nothing and still returns true.
    if (!setState(compareNoCase(ascii.c_str(), "false") != 0, false, true)) return true;
    // A state the widget has an appearance for shows through "AS"; only a
    // widget without one gets an appearance drawn.
    for (int i = 0; i < parent_->getNumWidgets(); ++i) {
        auto* widget = static_cast<FormWidgetButton*>(parent_->getWidget(i));
        if (!widget->hasStateAppearance()) widget->regenerateAppearance();
    }
    return true;
}

bool FormWidgetButton::hasStateAppearance() const {
    Object* normal = dict_->dictGet("AP")->dictGet("N");
    if (normal->isStream()) return true;
    Object* as = dict_->dictGet("AS");
    // For example, "AS" /Yes with a normal-appearance dictionary that holds a Yes stream gives
    // true.
    return as->isName() && normal->isDict() && normal->dictGet(as->getName())->isStream();
}

bool FormWidgetButton::setState(bool on, bool fromParent, bool write) {
    // Push buttons hold no state.
    if (parent_->getButtonType() == FormFieldButton::pushButton) return false;
    // Unless the field itself is switching this widget, the field must accept the change first.
    if (!fromParent && !parent_->setState(index_, on, write)) return false;
    state_ = on;
    if (write) {
        // Switching on without an on-state name writes Off.
        const char* name = on && onStr_ ? onStr_->getCString() : "Off";
        dict_->dictSet("AS", Object::makeName(nullptr, name));
    }
    return true;
}

}  // namespace quillon
