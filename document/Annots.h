#pragma once
// The annotation list of one page: read from the page's "Annots" array, with
// creation, adoption, removal and hit testing. Edits go through the object
// model, so the writer saves them.
//
// The array comes from the file: elements that are no dictionaries are
// skipped, and a dictionary reached a second time (an array listing it twice,
// or through itself) is read once, so a page's list is made in time and
// memory linear in its array.

#include <memory>
#include <vector>

#include "core/pdf/Object.h"

namespace quillon {

class Annot;
class Catalog;
class Form;
class Page;
class XRef;

class Annots {
  public:
    // Reads the page dictionary's "Annots" array.
    explicit Annots(Page* page);
    ~Annots();
    Annots(const Annots&) = delete;
    Annots& operator=(const Annots&) = delete;

    int getNumAnnots() const { return static_cast<int>(annots_.size()); }
    // Null out of range.
    Annot* getAnnot(int index) const;

    // A new indirect annotation dictionary {Rect, Subtype, Info /Info, F 4,
    // Type /Annot} appended to the page's "Annots" array (a new indirect
    // array when the page has none); the new annotation, null when the page
    // has no dictionary.
    Annot* createAnnot(const char* subtype, double x1, double y1, double x2, double y2);
    // Adopts an existing annotation dictionary: appended to the page's
    // "Annots" array (a new direct array when the page has none), its "P"
    // set to the page. Null when dict is no dictionary.
    Annot* addAnnot(Object* dict);
    // Removes the annotation at that list index; false when there is none.
    bool removeAt(int index);
    // Removes the annotation's dictionary from the "Annots" array and deletes
    // the annotation; when the array is left empty the page's "Annots" entry
    // goes. False when the annotation is not in this list.
    bool removeAnnot(Annot* annot);
    // The annotation with that very dictionary, null when none.
    Annot* findByDict(Object* dict) const;
    // The first annotation in list order whose rectangle holds (x, y), null
    // when none.
    Annot* findAt(double x, double y) const;

    // Generates the appearance of every annotation of this page that is a
    // terminal field of form; returns the number of root fields. Defined in
    // AnnotAppearance.cc. displayOnly: for showing, the document left as it
    // is (see Annot::showAppearanceContent).
    int generateFieldAppearances(Form* form, bool displayOnly = false);

    Page* getPage() const { return page_; }
    Catalog* getCatalog() const { return catalog_; }

  private:
    // The page's "Annots" array as it is now (the shared null when none).
    Object* annotsArray() const;

    Catalog* catalog_ = nullptr;
    Page* page_ = nullptr;
    std::vector<std::unique_ptr<Annot>> annots_;
    Retained<Object> pageDict_;
    XRef* xref_ = nullptr;
};

}  // namespace quillon
