#pragma once
// A button field: check box, radio group or push button. One widget at most
// is on; its on-state name is the field's value.

#include "document/FormField.h"

namespace quillon {

class FormFieldButton : public FormField {
  public:
    enum ButtonType { checkBox = 0, pushButton = 1, radioButton = 2 };

    FormFieldButton(Form* form, Object* dict, FormField* parent);

    // 2 radio, 1 push button, 0 check box (from the inherited Ff).
    int getButtonType() const;
    int getActiveWidget() const { return active_; }
    bool getNoAllOff() const { return noAllOff_; }

    // Switches widget `widget` on or off. False when the field is read-only,
    // or when switching off while every button must not be off; a push
    // button accepts without change. Switching on switches the others off.
    // With write the new state goes into the document ("V" of the field,
    // "AS" of the widgets); the loading passes false and only remembers it.
    bool setState(int widget, bool on, bool write);

  protected:
    std::unique_ptr<FormWidget> makeWidget(Object* dict, int index) override;

  private:
    int active_ = -1;
    bool noAllOff_ = false;
};

}  // namespace quillon
