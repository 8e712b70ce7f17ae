#include "document/Outline.h"

#include <unordered_set>

#include "core/base/GString.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"

namespace quillon {

// Shared by every item of one tree while it is read.
struct OutlineItem::BuildState {
    // Item dictionaries already taken (the document hands out each indirect
    // object once, so identity is enough).
    std::unordered_set<const Object*> seen;
    int items = 0;
    const Catalog* catalog = nullptr;
};

OutlineItem::OutlineItem(OutlineItem* parent, Object* dict, XRef* xref, const Catalog* catalog)
    : xref_(xref), parent_(parent), dict_(dict ? dict : Object::setNull(nullptr)) {
    BuildState state;
    state.catalog = catalog;
    build(&state, 0);
}

OutlineItem::OutlineItem(OutlineItem* parent, Object* dict, XRef* xref, BuildState* state,
                         int depth)
    : xref_(xref), parent_(parent), dict_(dict) {
    build(state, depth);
}

OutlineItem::~OutlineItem() {
    // Last first, as the children were read.
    while (!kids_.empty()) kids_.pop_back();
}

OutlineItem* OutlineItem::getKid(int index) const {
    if (index < 0 || index >= getLength()) return nullptr;
    return kids_[static_cast<size_t>(index)].get();
}

std::u16string OutlineItem::decodeTitle(const GString* title) {
    std::u16string out;
    if (!title) return out;
    const auto* b = reinterpret_cast<const unsigned char*>(title->getCString());
    const int n = title->getLength();
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        out.reserve(static_cast<size_t>((n - 2) / 2));
        for (int i = 2; i + 1 < n; i += 2)
            out.push_back(static_cast<char16_t>((b[i] << 8) | b[i + 1]));
    } else {
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) out.push_back(pdfDocEncodingToUnicode(b[i]));
    }
    return out;
}

void OutlineItem::build(BuildState* state, int depth) {
    Object* dict = dict_.get();
    if (!dict->isDict()) return;
    state->seen.insert(dict);

    if (GString* title = dict->dictGet("Title")->getString()) {
        title_ = decodeTitle(title);
        hasTitle_ = true;
    }

    action_ = Retained<Object>(Object::setNull(nullptr));
    Object* dest = dict->dictGet("Dest");
    if (!dest->isNull()) {
        actionKind_ = outlineActionGoTo;
        action_ = Retained<Object>(dest);
    } else if (Object* a = dict->dictGet("A"); a->isDict()) {
        actionKind_ = outlineActionDict;
        action_ = Retained<Object>(a);
    }
    if (state->catalog) {
        if (actionKind_ == outlineActionGoTo)
            dest_ = state->catalog->makeDest(action_.get());
        else if (actionKind_ == outlineActionDict && action_->dictGet("S")->isNameNamed("GoTo"))
            dest_ = state->catalog->makeDest(action_->dictGet("D"));
    }

    // The children, in document order: from First along Next up to and
    // including Last. A chain that comes back to an item already read (here
    // or anywhere else in the tree) ends there, as does one that runs past
    // the item budget; nesting beyond kMaxDepth is not read.
    if (depth < kMaxDepth) {
        Object* last = dict->dictGet("Last");
        Object* cur = dict->dictGet("First");
        while (cur->isDict() && state->items < kMaxItems && !state->seen.contains(cur)) {
            ++state->items;
            kids_.push_back(
                std::unique_ptr<OutlineItem>(new OutlineItem(this, cur, xref_, state, depth + 1)));
            if (cur == last) break;
            cur = cur->dictGet("Next");
        }
    }
    ok_ = true;
}

Outline::Outline(Object* outlines, XRef* xref, const Catalog* catalog) {
    if (!outlines || !outlines->isDict()) return;
    root_ = std::make_unique<OutlineItem>(nullptr, outlines, xref, catalog);
    if (!root_->isOk()) root_.reset();
}

Outline::~Outline() = default;

}  // namespace quillon
