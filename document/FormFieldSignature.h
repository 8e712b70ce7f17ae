#pragma once
// A signature field: its widgets show where a signature goes; it has no
// value that can be set as text.

#include "document/FormField.h"

namespace quillon {

class FormFieldSignature : public FormField {
  public:
    FormFieldSignature(Form* form, Object* dict, FormField* parent);

  protected:
    std::unique_ptr<FormWidget> makeWidget(Object* dict, int index) override;
};

}  // namespace quillon
