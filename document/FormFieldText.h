#pragma once
// A text field. Its value is "V"; a field that has only a default value
// ("DV") shows that one, kept here and not written until the user sets one.

#include <memory>

#include "core/base/GString.h"
#include "document/FormField.h"

namespace quillon {

class FormFieldText : public FormField {
  public:
    FormFieldText(Form* form, Object* dict, FormField* parent);

    // "V" of the field's own dictionary when a string, else the default
    // value the load took from "DV"; null when neither.
    const GString* getContent() const;
    // Stores text (taken over) as "V" and draws every widget again.
    void setContent(GString* text);
    void setContent(const GString* text) { setContent(text->copy()); }
    // The load: a "DV" standing for a missing "V" (UTF-16BE with FE FF).
    void setDefaultContent(std::unique_ptr<GString> text) { default_ = std::move(text); }
    bool getValueText(GWideString* out) const override;

  protected:
    std::unique_ptr<FormWidget> makeWidget(Object* dict, int index) override;

  private:
    std::unique_ptr<GString> default_;
};

}  // namespace quillon
