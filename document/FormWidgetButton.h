#pragma once
// A widget of a button field: check box, radio button or push button, with
// the name of its on state.

#include <memory>

#include "core/base/GString.h"
#include "document/FormWidget.h"

namespace quillon {

class FormFieldButton;

class FormWidgetButton : public FormWidget {
  public:
    FormWidgetButton(FormFieldButton* field, Object* dict, int index);

    // The on-state name from "AP"; a state "AS" other than Off starts it on.
    void loadValue() override;
    bool getValueText(GWideString* out) const override;
    // "false" (any case) switches off, any other text on.
    bool setValueText(const GWideString* text) override;

    // Switches the widget; unless the field asks, the field must accept the
    // change first. With write "AS" goes into the widget's dictionary. False
    // for a push button or a refused change.
    bool setState(bool on, bool fromParent, bool write);
    bool getState() const { return state_; }
    // True when the normal appearance has a stream for the state "AS" names
    // (or is one stream for every state).
    bool hasStateAppearance() const;
    // The on-state name; null when the appearance names none.
    const GString* getOnStr() const { return onStr_.get(); }

  private:
    std::unique_ptr<GString> onStr_;
    bool state_ = false;
    FormFieldButton* parent_;
};

}  // namespace quillon
