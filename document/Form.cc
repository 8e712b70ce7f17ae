/*
 * Builds the document's interactive form from the catalog's AcroForm dictionary: load turns each
 * entry of its Fields array into a tree of typed fields, and the name lookups then search these
 * roots depth first. Field keys are read with inheritance along the Parent chain, bounded by
 * kMaxDepth. Each dictionary is claimed once, so a dictionary listed twice or reached again
 * through a loop yields only its first field. Appearances asked for by NeedAppearances are
 * generated at most once per form, page by page.
 */
#include "document/Form.h"

#include <string>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/XRef.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/FormField.h"
#include "document/FormFieldButton.h"
#include "document/FormFieldChoice.h"
#include "document/FormFieldSignature.h"
#include "document/FormFieldText.h"
#include "document/Page.h"

namespace quillon {

namespace {

// Equal only when both have the same length and the same code unit at every index; b is
// dereferenced, so it must not be null.
bool sameWide(const GWideString& a, const GWideString* b) {
    if (a.getLength() != b->getLength()) return false;
    for (int i = 0; i < a.getLength(); ++i)
        if (a.getCString()[i] != b->getCString()[i]) return false;
    return true;
}

// The string under key (inherited) as wide text, false when it is no string.
bool inheritedText(Object* dict, const char* key, GWideString* out) {
    Object* value = Form::fieldLookup(dict, key);
    return value->isString() && value->getString()->toWide(out);
}

// Depth first through the tree; the first field pred accepts.
template <typename Pred>
FormField* findInTree(FormField* field, const Pred& pred) {
    if (!field) return nullptr;
    // Preorder: a parent is tested before its children, and earlier children before later ones, so
    // the shallowest first match wins.
    if (pred(field)) return field;
    for (int i = 0; i < field->getNumChildren(); ++i)
        if (FormField* found = findInTree(field->getChild(i), pred)) return found;
    return nullptr;
}

}  // namespace

Form::Form(Catalog* catalog) : xref_(catalog->getXRef()), catalog_(catalog) {
    acroForm_ = Retained<Object>(catalog->getDict()->dictGet("AcroForm"));
    fields_ = Retained<Object>(acroForm_->dictGet("Fields"));
}

Form::~Form() = default;

void Form::load() {
    // Without a Fields array the form stays empty and getField answers null for every index.
    if (!fields_->isArray()) return;
    const int n = fields_->arrayLength();
    for (int i = 0; i < n; ++i) {
        Object* dict = fields_->arrayGet(i);
        std::unique_ptr<FormField> field = makeField(dict, nullptr, 0);
        // Null for an entry that is no dictionary or was already claimed, such as one listed twice
        // in Fields; it is skipped, so later roots shift down one index.
        if (!field) continue;
        field->loadValues();
        roots_.push_back(std::move(field));
    }
}

FormField* Form::getField(int i) const {
    if (i < 0 || i >= getNumFields()) return nullptr;
    return roots_[static_cast<size_t>(i)].get();
}

Object* Form::lookup(const char* key) const {
    return acroForm_->dictGet(key);
}

bool Form::getNeedAppearances() const {
    Object* need = acroForm_->dictGet("NeedAppearances");
    // False once generateNeededAppearances has run, even though the document still asks for
    // appearances.
    return need->isBool() && need->getBool() && !appearancesMade_;
}

int Form::generateNeededAppearances() {
    if (!getNeedAppearances()) return 0;
    // Cleared first: whatever happens below, the appearances are made once.
    appearancesMade_ = true;
    int pages = 0;
    // Pages are numbered from 1; the count returned covers only pages that have an annotation
    // list, for example 3 of 5 pages.
    for (int n = 1; n <= catalog_->getNumPages(); ++n) {
        Page* page = catalog_->getPage(n);
        Annots* annots = page ? page->getAnnots() : nullptr;
        if (!annots) continue;
        annots->generateFieldAppearances(this, true);
        ++pages;
    }
    return pages;
}

Object* Form::findDRFont(const char* name) const {
    if (!name) return Object::setNull(nullptr);
    Object* font = acroForm_->dictGet("DR")->dictGet("Font")->dictGet(name);
    return font->isDict() ? font : Object::setNull(nullptr);
}

FormField* Form::findFieldByName(const GWideString* name) const {
    if (!name) return nullptr;
    // A field matches when its inherited TM, TU or T string equals name; the first matching field
    // found depth first across the roots, in order, is returned.
    auto matches = [name](FormField* field) {
        for (const char* key : {"TM", "TU", "T"}) {
            GWideString text;
            if (inheritedText(field->getDict(), key, &text) && sameWide(text, name)) return true;
        }
        return false;
    };
    for (const auto& root : roots_)
        if (FormField* found = findInTree(root.get(), matches)) return found;
    return nullptr;
}

FormField* Form::findFieldByFullName(const GWideString* name) const {
    if (!name) return nullptr;
    auto matches = [name](FormField* field) {
        GWideString full;
        return field->getFullName(&full) && sameWide(full, name);
    };
    for (const auto& root : roots_)
        if (FormField* found = findInTree(root.get(), matches)) return found;
    return nullptr;
}

FormField* Form::addSiblingWidget(Object* newDict, Object* existing) {
    if (!newDict || !newDict->isDict() || !existing) return nullptr;
    // When existing is a root's own dictionary, the new widget becomes a new root at the end of
    // the list; otherwise each root is asked in turn to take it below itself.
    for (const auto& root : roots_) {
        if (root->getDict() != existing) continue;
        std::unique_ptr<FormField> field = makeField(newDict, nullptr, 0);
        // Also null when newDict has already been claimed by this form.
        if (!field) return nullptr;
        field->loadValues();
        roots_.push_back(std::move(field));
        return roots_.back().get();
    }
    for (const auto& root : roots_)
        if (FormField* took = root->addSibling(newDict, existing)) return took;
    return nullptr;
}

Object* Form::fieldLookup(Object* dict, const char* key) {
    // A Parent chain may loop back on itself; the bound ends it.
    for (int depth = 0; depth <= kMaxDepth && dict && dict->isDict(); ++depth) {
        // The dictionary itself is checked first, then its parent, grandparent and so on; a key
        // set on a child therefore overrides the same key on its ancestors.
        Object* value = dict->dictGet(key);
        if (!value->isNull()) return value;
        dict = dict->dictGet("Parent");
    }
    return Object::setNull(nullptr);
}

int Form::fieldFlags(Object* dict) {
    Object* ff = fieldLookup(dict, "Ff");
    // A missing or non-integer Ff counts as no flags set.
    return ff->isInt() ? ff->getInt() : 0;
}

bool Form::claim(Object* dict) {
    // True only the first time a dictionary is seen; claims last for the form's lifetime, so a
    // Kids loop or a shared child cannot build the same field twice.
    return claimed_.insert(dict).second;
}

std::unique_ptr<FormField> Form::makeField(Object* dict, FormField* parent, int depth) {
    if (!dict || !dict->isDict() || depth > kMaxDepth || !claim(dict)) return nullptr;
    Object* ft = fieldLookup(dict, "FT");
    std::unique_ptr<FormField> field;
    // FT is inherited, so a kid without its own FT takes its parent's type; an unknown or missing
    // type gives a generic FormField.
    if (ft->isNameNamed("Btn"))
        field = std::make_unique<FormFieldButton>(this, dict, parent);
    else if (ft->isNameNamed("Tx"))
        field = std::make_unique<FormFieldText>(this, dict, parent);
    else if (ft->isNameNamed("Ch"))
        field = std::make_unique<FormFieldChoice>(this, dict, parent);
    else if (ft->isNameNamed("Sig"))
        field = std::make_unique<FormFieldSignature>(this, dict, parent);
    else
        field = std::make_unique<FormField>(this, dict, parent);
    field->build(depth);
    return field;
}

}  // namespace quillon
