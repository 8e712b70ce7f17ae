#pragma once
// One widget of a form field: the annotation that shows the field on a
// page. The kinds read and set the field's value as wide text.

#include <cstdint>

#include "core/pdf/Object.h"

namespace quillon {

class Annot;
class Catalog;
class FormField;
class GWideString;
class XRef;

class FormWidget {
  public:
    enum Kind { kindButton = 0, kindText = 1, kindChoice = 2, kindSignature = 3 };

    FormWidget(FormField* field, Object* dict, Kind kind, int index);
    virtual ~FormWidget();
    FormWidget(const FormWidget&) = delete;
    FormWidget& operator=(const FormWidget&) = delete;

    // Reads the widget's part of the value at load (nothing is written).
    virtual void loadValue() {}
    // The field's read-only flag.
    virtual bool isReadOnly() const;
    // The value as wide text; false when there is none.
    virtual bool getValueText(GWideString* out) const = 0;
    // Sets the value from wide text; true unless the kind says otherwise.
    virtual bool setValueText(const GWideString* text) = 0;

    int getType() const { return kind_; }
    Object* getDict() const { return dict_.get(); }
    int getIndex() const { return index_; }
    FormField* getField() const { return field_; }
    // The page annotation with this dictionary: on the page named by "P",
    // else (no usable "P") on any page; null when no page holds it. Looked
    // up on first use.
    Annot* getAnnot();
    // The page number of the annotation; 0 when it has none.
    int getPageNum();
    void getRect(double* x1, double* y1, double* x2, double* y2) const;
    // Draws this widget's appearance again from the field's value.
    void regenerateAppearance();

  protected:
    Kind kind_;
    Retained<Object> dict_;
    XRef* xref_;
    Catalog* catalog_;
    int index_;
    Annot* annot_ = nullptr;
    bool annotLooked_ = false;
    uint64_t annotGeneration_ = 0;
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    FormField* field_;
};

}  // namespace quillon
