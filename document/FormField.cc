/*
 * Turns a field dictionary into a node of the form tree and reads and writes its value. build
 * sorts each kid into a widget of this field or a child field, and child fields are made through
 * Form::makeField, which claims each dictionary so it yields at most one node. After building,
 * loadValues runs depth first: first the widgets of the children, then this field's own widgets.
 * Subclasses supply widgets through makeWidget; the base returns none, so a plain field keeps an
 * empty widget list.
 */
#include "document/FormField.h"

#include <string>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormWidget.h"

namespace quillon {

FormField::FormField(Form* form, Object* dict, FormField* parent, Kind kind)
    : kind_(kind),
      dict_(dict),
      xref_(form->getXRef()),
      catalog_(form->getCatalog()),
      form_(form),
      parent_(parent) {}

FormField::~FormField() = default;

void FormField::build(int depth) {
    // Kept so that addSibling can later make new child fields one level deeper than this one.
    depth_ = depth;
    // Field and widget in one dictionary.
    if (dict_->dictGet("Subtype")->isName()) addWidget(dict_.get());
    Object* kids = dict_->dictGet("Kids");
    if (!kids->isArray()) return;
    // When this field has its own "FT", a widget kid stays a widget even if it carries "FT" or
    // "Kids". Otherwise such a kid becomes a child field. For example, under a field without "FT",
    // a kid with Subtype and FT becomes a child field, while a kid with only Subtype becomes a
    // widget.
    const bool ownType = dict_->dictGet("FT")->isName();
    const int n = kids->arrayLength();
    for (int i = 0; i < n; ++i) {
        Object* kid = kids->arrayGet(i);
        if (!kid->isDict()) continue;
        const bool isWidget = kid->dictGet("Subtype")->isName();
        const bool fieldMarks = kid->dictGet("FT")->isName() || kid->dictGet("Kids")->isArray();
        // A kid that is no widget yet has a name or a value is a field, even
        // without widgets and a type of its own (a signature field that is
        // signed but not shown takes its type from its parent).
        const bool bareField = !isWidget && (kid->dictGet("T")->isString() || kid->dictHasKey("V"));
        if (isWidget && (ownType || !fieldMarks)) {
            addWidget(kid);
        } else if (fieldMarks || bareField) {
            // makeField returns null for a dictionary already claimed or for one past the depth
            // bound, so a kid reached again through a loop is dropped here.
            if (std::unique_ptr<FormField> child = form_->makeField(kid, this, depth + 1))
                children_.push_back(std::move(child));
        }
    }
}

bool FormField::addWidget(Object* dict) {
    // The field's own dictionary is already claimed as the field.
    if (dict != dict_.get() && !form_->claim(dict)) return false;
    // The index is the widget's position in widgets_, taken before the push.
    std::unique_ptr<FormWidget> widget = makeWidget(dict, getNumWidgets());
    if (!widget) return false;
    widgets_.push_back(std::move(widget));
    return true;
}

std::unique_ptr<FormWidget> FormField::makeWidget(Object*, int) {
    return nullptr;
}

// Each child's loadValues calls its own finishChildren, so this reaches every descendant before
// the caller loads its own widgets.
void FormField::finishChildren() {
    for (const auto& child : children_) child->loadValues();
}

void FormField::loadValues() {
    finishChildren();
    for (const auto& widget : widgets_) widget->loadValue();
}

FormWidget* FormField::getWidget(int i) const {
    if (i < 0 || i >= getNumWidgets()) return nullptr;
    return widgets_[static_cast<size_t>(i)].get();
}

FormField* FormField::getChild(int i) const {
    if (i < 0 || i >= getNumChildren()) return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

int FormField::getFlags() const {
    return Form::fieldFlags(dict_.get());
}

bool FormField::isReadOnly() const {
    return (getFlags() & Form::flagReadOnly) != 0;
}

// The value is appended to out, which is not cleared first. For example, a root with T "a", a
// middle field without T and this field with T "b" give "a.b". A level without T adds no part and
// no dot.
bool FormField::getFullName(GWideString* out) const {
    // Our own tree, which is bounded, gives the ancestors.
    std::vector<const FormField*> levels;
    for (const FormField* f = this; f; f = f->parent_) levels.push_back(f);
    bool any = false;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        Object* t = (*it)->dict_->dictGet("T");
        if (!t->isString()) continue;
        if (any) out->append(u".");
        GWideString part;
        t->getString()->toWide(&part);
        out->append(part.getCString(), part.getLength());
        any = true;
    }
    return any;
}

bool FormField::getValueText(GWideString* out) const {
    // Looked up through Parent, so a kid without its own "V" reports its ancestor's value.
    Object* v = Form::fieldLookup(dict_.get(), "V");
    if (v->isString()) {
        v->getString()->toWide(out);
        return true;
    }
    if (v->isName()) {
        const GString name(v->getName());
        name.toWide(out);
        return true;
    }
    if (!v->isArray()) return false;
    // Items that are not strings are skipped; ["x", 5, "y"] gives "x, y". An array with no strings
    // still returns true. The separator depends on out's length, so text already in out gets ", "
    // before the first item.
    for (int i = 0; i < v->arrayLength(); ++i) {
        Object* item = v->arrayGet(i);
        if (!item->isString()) continue;
        if (out->getLength() > 0) out->append(u", ");
        item->getString()->toWide(out);
    }
    return true;
}

void FormField::regenerateAppearances() {
    // This field's widgets are drawn first, then each child's whole subtree, in child order.
    for (const auto& widget : widgets_) widget->regenerateAppearance();
    for (const auto& child : children_) child->regenerateAppearances();
}

// Looks at this field's direct children first, then at its own widgets, and only after that at the
// subtrees of its children. The first match settles the result. A match under a field without a
// "Kids" array returns null and stops the search there.
FormField* FormField::addSibling(Object* newDict, Object* existing) {
    const bool haveKids = dict_->dictGet("Kids")->isArray();
    for (const auto& child : children_) {
        if (child->getDict() != existing) continue;
        if (!haveKids) return nullptr;
        std::unique_ptr<FormField> sibling = form_->makeField(newDict, this, depth_ + 1);
        if (!sibling) return nullptr;
        // Values are loaded before the field joins the tree, so it is complete when it is first
        // reached from there.
        sibling->loadValues();
        children_.push_back(std::move(sibling));
        return this;
    }
    for (const auto& widget : widgets_) {
        if (widget->getDict() != existing) continue;
        if (!haveKids || !addWidget(newDict)) return nullptr;
        // addWidget has just appended the new widget at the back, so back() is that widget.
        widgets_.back()->loadValue();
        return this;
    }
    for (const auto& child : children_)
        if (FormField* took = child->addSibling(newDict, existing)) return took;
    return nullptr;
}

// Each byte is mapped on its own through PDFDocEncoding, so "Ab" yields the units 0x41 and 0x62.
// Empty input gives just the two marker bytes FE FF.
std::unique_ptr<GString> FormField::toUnicodeText(const GString* text) {
    if (text->isUnicode()) return std::unique_ptr<GString>(text->copy());
    std::u16string units;
    for (int i = 0; i < text->getLength(); ++i)
        units.push_back(pdfDocEncodingToUnicode(static_cast<unsigned char>(text->getChar(i))));
    if (units.empty()) return std::make_unique<GString>("\xFE\xFF", 2, 0);
    return std::make_unique<GString>(units.data(), static_cast<int>(units.size()));
}

std::unique_ptr<GString> FormField::fromWide(const GWideString* text) {
    // A null or empty input yields an empty string with no FE FF marker.
    if (!text || text->getLength() <= 0) return std::make_unique<GString>("", 0, 0);
    return std::make_unique<GString>(text->getCString(), text->getLength());
}

}  // namespace quillon
