#pragma once
// The document's bookmark tree, read in full when the document is opened.
// Titles are kept as UTF-16 text for the user interface; what an item leads
// to is kept as read ("Dest" or "A") and, for an item that goes to a place in
// this document, as that place (page and position), resolved through the
// catalog when the tree is read.
//
// The tree comes from the file, so building it is bounded: every item
// dictionary is taken once in the whole tree (a "Next" chain or a "First"
// that leads back to an item already read ends there), nesting deeper than
// kMaxDepth levels is not read, and at most kMaxItems items are made.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "document/LinkDest.h"

namespace quillon {

class Catalog;
class XRef;

// What following an item does.
enum OutlineActionKind {
    outlineActionNone = 0,
    // Go to the destination in "Dest" (an array, a name or a string).
    outlineActionGoTo = 1,
    // Run the action dictionary in "A".
    outlineActionDict = 2,
};

class OutlineItem {
  public:
    // Nesting levels read below the root; deeper items are left out.
    static constexpr int kMaxDepth = 64;
    // Items made for one tree; the rest are left out.
    static constexpr int kMaxItems = 100000;

    // An item read from dict, with all its children. Not usable (isOk false)
    // when dict is not a dictionary. Destinations are resolved through
    // catalog (none are without one).
    OutlineItem(OutlineItem* parent, Object* dict, XRef* xref, const Catalog* catalog = nullptr);
    ~OutlineItem();
    OutlineItem(const OutlineItem&) = delete;
    OutlineItem& operator=(const OutlineItem&) = delete;

    bool isOk() const { return ok_; }

    // ---- Children -----------------------------------------------------------
    int getLength() const { return static_cast<int>(kids_.size()); }
    // Null out of range.
    OutlineItem* getKid(int index) const;

    // ---- Title --------------------------------------------------------------
    // The title's UTF-16 code units ending with a 0 unit; null when the item
    // has no "Title" string.
    const char16_t* getTitle() const { return hasTitle_ ? title_.c_str() : nullptr; }
    // Code units before the final 0.
    int getTitleLength() const { return static_cast<int>(title_.size()); }

    // ---- Action ---------------------------------------------------------------
    OutlineActionKind getActionKind() const { return actionKind_; }
    // The "Dest" value or the "A" dictionary, resolved; the shared null for
    // no action.
    Object* getAction() const { return action_.get(); }
    // Where the item leads in this document: its "Dest", or the destination
    // of its go-to action, with the page number resolved (0 when the page is
    // not one of the document's). Null for other actions, for destinations
    // that lead nowhere usable, and without a catalog.
    const LinkDest* getDest() const { return dest_ ? &*dest_ : nullptr; }

    OutlineItem* getParent() const { return parent_; }
    XRef* getXRef() const { return xref_; }
    Object* getDict() const { return dict_.get(); }

    // A "Title" string as UTF-16: after the FE FF marker the bytes are read in
    // pairs, high byte first (an odd last byte is dropped); any other string
    // goes byte by byte through PDFDocEncoding.
    static std::u16string decodeTitle(const GString* title);

  private:
    struct BuildState;
    OutlineItem(OutlineItem* parent, Object* dict, XRef* xref, BuildState* state, int depth);
    void build(BuildState* state, int depth);

    std::vector<std::unique_ptr<OutlineItem>> kids_;
    bool ok_ = false;
    XRef* xref_;
    std::u16string title_;
    bool hasTitle_ = false;
    OutlineActionKind actionKind_ = outlineActionNone;
    Retained<Object> action_;
    std::optional<LinkDest> dest_;
    OutlineItem* parent_;
    Retained<Object> dict_;
};

class Outline {
  public:
    // outlines is the catalog's "Outlines" value; no tree unless it is a
    // dictionary. The items' destinations are resolved through catalog
    // when one is given.
    Outline(Object* outlines, XRef* xref, const Catalog* catalog = nullptr);
    ~Outline();
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;

    // The root item, whose children are the top-level bookmarks; null when
    // the document has no usable outline.
    OutlineItem* getItems() const { return root_.get(); }

  private:
    std::unique_ptr<OutlineItem> root_;
};

}  // namespace quillon
