#pragma once
// A choice field: list box or combo box, with its options, the selection
// and, for an editable combo box, the text the user typed.

#include <memory>
#include <vector>

#include "core/base/GString.h"
#include "document/FormField.h"

namespace quillon {

class FormWidget;

class FormFieldChoice : public FormField {
  public:
    struct Option {
        std::unique_ptr<GString> exportValue;
        std::unique_ptr<GString> text;  // UTF-16BE with FE FF
        bool selected = false;
    };

    FormFieldChoice(Form* form, Object* dict, FormField* parent);

    int getNumOptions() const { return static_cast<int>(options_.size()); }
    // Null out of range.
    const Option* getOption(int i) const;
    // The options as a widget's "Opt" gives them (the previous ones go).
    void setOptions(std::vector<Option> options) { options_ = std::move(options); }
    // Selects option i; the others are cleared first unless the field is
    // multi-select. The edited value goes. False out of range.
    bool select(int i);
    void deselectAll();
    // The typed text (taken over); every option is deselected.
    void setEditedValue(std::unique_ptr<GString> text);
    const GString* getEditedValue() const { return edited_.get(); }
    bool isEditable() const;
    bool isMultiSelect() const;
    // Writes the value into the document: the edited text, else the export
    // values of the selected options (none: an empty string, several: an
    // array), and draws the widgets again.
    void updateStoredValue();

  protected:
    std::unique_ptr<FormWidget> makeWidget(Object* dict, int index) override;

  private:
    std::vector<Option> options_;
    std::unique_ptr<GString> edited_;
};

}  // namespace quillon
