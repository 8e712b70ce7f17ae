#pragma once
// A widget of a choice field; its "Opt" array gives the field's options.

#include "document/FormWidget.h"

namespace quillon {

class FormFieldChoice;

class FormWidgetChoice : public FormWidget {
  public:
    FormWidgetChoice(FormFieldChoice* field, Object* dict, int index);

    // Reads the options and selects those the inherited "V" names.
    void loadValue() override;
    // The edited text; false when the field is not editable or has none.
    bool getValueText(GWideString* out) const override;
    // On an editable field that is not read-only the text becomes the
    // edited value and is stored; otherwise nothing changes. True.
    bool setValueText(const GWideString* text) override;

  private:
    FormFieldChoice* parent_;
};

}  // namespace quillon
