#include "core/pdf/PageTreeWalk.h"

#include <unordered_set>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {

Object* dictOf(Object* o) {
    return o && o->isStream() ? o->streamGetDict() : o;
}

// A node says it is a page, or is taken for one by having no kids; a node
// that says it is an inner node never is.
bool isPageLeaf(Object* dict) {
    Object* type = dict->dictGet("Type");
    if (type->isNameNamed("Page")) return true;
    return !type->isNameNamed("Pages") && !dict->dictGet("Kids")->isArray();
}

}  // namespace

PageTreeWalk::PageTreeWalk(XRef* xref) {
    Object* catalog = xref ? xref->getCatalog(nullptr) : nullptr;
    if (!catalog || !catalog->isDict()) return;
    Object* root = dictOf(catalog->dictGet("Pages"));
    if (!root->isDict()) return;
    if (isPageLeaf(root)) {
        readable_ = true;
        pages_ = 1;
        return;
    }
    if (!root->dictGet("Count")->isNum()) return;
    readable_ = true;

    struct Level {
        Object* kids;
        int next;
        size_t node;  // index in nodes_
    };
    std::unordered_set<const Object*> entered = {root};
    std::unordered_set<const Object*> listed;
    nodes_.push_back({root, 0});
    std::vector<Level> stack;
    if (Object* kids = root->dictGet("Kids"); kids->isArray()) stack.push_back({kids, 0, 0});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.kids->arrayLength()) {
            // The node's pages count for the node above it too.
            const size_t done = top.node;
            stack.pop_back();
            if (!stack.empty()) nodes_[stack.back().node].pages += nodes_[done].pages;
            continue;
        }
        const int i = top.next++;
        Object* kid = dictOf(top.kids->arrayGet(i));
        if (!kid->isDict() || listed.contains(kid)) continue;
        if (isPageLeaf(kid)) {
            listed.insert(kid);
            ++nodes_[top.node].pages;
            ++pages_;
        } else if (entered.insert(kid).second) {
            nodes_.push_back({kid, 0});
            Object* below = kid->dictGet("Kids");
            if (below->isArray()) stack.push_back({below, 0, nodes_.size() - 1});
        }
    }
}

}  // namespace quillon
