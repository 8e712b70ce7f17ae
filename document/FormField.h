#pragma once
// One field of the interactive form: its dictionary, its child fields and
// the widgets that show it. The kinds (button, text, choice, signature) add
// their values; a field of any other type is a plain field without widgets.

#include <memory>
#include <vector>

#include "core/pdf/Object.h"

namespace quillon {

class Catalog;
class Form;
class FormWidget;
class GString;
class GWideString;
class XRef;

class FormField {
  public:
    enum Kind { kindButton = 0, kindText = 1, kindChoice = 2, kindSignature = 3, kindOther = 4 };

    FormField(Form* form, Object* dict, FormField* parent, Kind kind = kindOther);
    virtual ~FormField();
    FormField(const FormField&) = delete;
    FormField& operator=(const FormField&) = delete;

    // Walks "Kids": kids become widgets or child fields (see Form.cc for the
    // rule); a dictionary that is field and widget at once is its own widget.
    void build(int depth);
    // The value loading of the widgets of the children (and theirs), then of
    // this field's own widgets.
    virtual void finishChildren();
    void loadValues();

    int getType() const { return kind_; }
    Object* getDict() const { return dict_.get(); }
    Form* getForm() const { return form_; }
    FormField* getParent() const { return parent_; }
    int getNumWidgets() const { return static_cast<int>(widgets_.size()); }
    // Null out of range.
    FormWidget* getWidget(int i) const;
    int getNumChildren() const { return static_cast<int>(children_.size()); }
    FormField* getChild(int i) const;

    // The inherited "Ff" and its read-only bit.
    int getFlags() const;
    bool isReadOnly() const;
    // The T of this field and its ancestors joined by '.'; false when no
    // level has a T.
    bool getFullName(GWideString* out) const;
    // The field's own "V" turned into wide text (an array's strings joined
    // by ", "); false when it has none.
    virtual bool getValueText(GWideString* out) const;

    // Draws the appearance of every widget of this field and its descendants
    // again.
    void regenerateAppearances();

    // text as UTF-16BE with FE FF: a Unicode text as it is, any other read
    // as PDFDocEncoding.
    static std::unique_ptr<GString> toUnicodeText(const GString* text);
    // The wide text as a PDF text string (UTF-16BE with FE FF; empty stays
    // empty).
    static std::unique_ptr<GString> fromWide(const GWideString* text);

    // See Form::addSiblingWidget.
    FormField* addSibling(Object* newDict, Object* existing);

  protected:
    // A widget of this field's kind for dict; null for kinds without widgets.
    virtual std::unique_ptr<FormWidget> makeWidget(Object* dict, int index);
    // Adds a widget made from dict; false when none was made.
    bool addWidget(Object* dict);

    Kind kind_;
    Retained<Object> dict_;
    XRef* xref_;
    Catalog* catalog_;
    std::vector<std::unique_ptr<FormField>> children_;
    std::vector<std::unique_ptr<FormWidget>> widgets_;
    Form* form_;
    FormField* parent_;
    int depth_ = 0;
};

}  // namespace quillon
