#pragma once
// A widget of a signature field: no text value.

#include "document/FormWidget.h"

namespace quillon {

class FormWidgetSignature : public FormWidget {
  public:
    FormWidgetSignature(FormField* field, Object* dict, int index)
        : FormWidget(field, dict, kindSignature, index) {}

    bool getValueText(GWideString*) const override { return true; }
    bool setValueText(const GWideString*) override { return true; }
};

}  // namespace quillon
