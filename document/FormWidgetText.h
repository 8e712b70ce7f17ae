#pragma once
// A widget of a text field.

#include "document/FormWidget.h"

namespace quillon {

class FormFieldText;

class FormWidgetText : public FormWidget {
  public:
    FormWidgetText(FormFieldText* field, Object* dict, int index);

    // A missing "V" with a string "DV": the default becomes the field's
    // content, in memory only.
    void loadValue() override;
    bool getValueText(GWideString* out) const override;
    // The text (as UTF-16BE) becomes the field's value; the widgets are drawn
    // again.
    bool setValueText(const GWideString* text) override;

  private:
    FormFieldText* parent_;
};

}  // namespace quillon
