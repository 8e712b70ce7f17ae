#pragma once
// The interactive form of a document: the tree of fields under the
// catalog's "AcroForm" dictionary, each field with the widget annotations
// that show it. Fields are found by name and their values read and set as
// wide text; setting a value writes it into the document and draws the
// widgets again.
//
// Loading reads and never writes: what the load works out (a default value
// standing for a missing one, the button that starts switched on) is kept
// here, so opening and saving an untouched document changes no object (a
// seal's fingerprint covers them). Only a value the user sets is written.
//
// The field tree comes from the file: every dictionary becomes at most one
// field or widget (a visited set), and the walk stops at a depth bound, so
// a loop through "Kids" or "Parent" neither hangs nor recurses without end.

#include <memory>
#include <unordered_set>
#include <vector>

#include "core/pdf/Object.h"

namespace quillon {

class Catalog;
class FormField;
class GWideString;
class XRef;

class Form {
  public:
    // Field trees deeper than this, and Parent chains longer, are not
    // followed further.
    static constexpr int kMaxDepth = 64;

    // Field flags (Ff) used here and by the appearance generator.
    static constexpr int flagReadOnly = 1;
    static constexpr int flagMultiline = 4096;
    static constexpr int flagRadio = 32768;
    static constexpr int flagPushbutton = 65536;
    static constexpr int flagCombo = 131072;
    static constexpr int flagEdit = 262144;
    static constexpr int flagMultiSelect = 2097152;
    static constexpr int flagComb = 16777216;

    explicit Form(Catalog* catalog);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Makes the root fields from the "Fields" array (nothing is written).
    void load();

    int getNumFields() const { return static_cast<int>(roots_.size()); }
    // A root field; null out of range.
    FormField* getField(int i) const;
    // An entry of the AcroForm dictionary (the shared null when absent).
    Object* lookup(const char* key) const;
    Object* getAcroForm() const { return acroForm_.get(); }
    XRef* getXRef() const { return xref_; }
    Catalog* getCatalog() const { return catalog_; }

    // True while AcroForm "NeedAppearances" is true and the widgets' appearances
    // have not been generated yet (generateNeededAppearances does it once).
    bool getNeedAppearances() const;
    // When the form needs appearances: generates the appearance of every
    // widget on every page, once; later calls do nothing. Called by the
    // thread that opened the document, before anything draws it. They are
    // made for showing only: the file holds the fields' values, which readers
    // draw anew, so no save writes what was made here. Returns the number of
    // pages gone through.
    int generateNeededAppearances();

    // The dictionary under name in AcroForm DR/Font; the shared null otherwise.
    Object* findDRFont(const char* name) const;
    // The first field (roots in order, depth first through the children)
    // whose TM, else TU, else T (each inherited through Parent) equals name.
    FormField* findFieldByName(const GWideString* name) const;
    // The first field whose full name (the T of the field and its ancestors,
    // joined by '.') equals name.
    FormField* findFieldByFullName(const GWideString* name) const;
    // Registers newDict beside the field or widget whose dictionary is
    // existing (the document is not changed). The field that took it, or null.
    FormField* addSiblingWidget(Object* newDict, Object* existing);

    // The value of key in dict or the nearest ancestor through "Parent"
    // (bounded, loops stopped); the shared null when none has it.
    static Object* fieldLookup(Object* dict, const char* key);
    // The inherited "Ff"; 0 when it is no integer.
    static int fieldFlags(Object* dict);

    // ---- For the fields being built ----------------------------------------
    // False when the dictionary already became a field or widget of this form.
    bool claim(Object* dict);
    // A field of the kind its inherited "FT" names, built with its children;
    // null when dict is no dictionary, already claimed, or depth is past the
    // bound.
    std::unique_ptr<FormField> makeField(Object* dict, FormField* parent, int depth);

  private:
    std::vector<std::unique_ptr<FormField>> roots_;
    XRef* xref_;
    Catalog* catalog_;
    bool appearancesMade_ = false;
    Retained<Object> fields_;
    Retained<Object> acroForm_;
    std::unordered_set<const Object*> claimed_;
};

}  // namespace quillon
