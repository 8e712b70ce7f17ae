#pragma once
// The page tree of a document as the document's catalog reads it when it
// opens: the catalog's "Pages"; a root that is itself a page is the one
// page; any other root needs a "Count" to be read at all. Below it the walk
// is depth first in document order, each inner node entered once (a cycle
// back to an ancestor, or a kid listed twice, adds nothing more) and each
// page dictionary listed once.
//
// The writer and the saver use it where the catalog itself is out of reach
// (it lives above this layer): a save checks that the written file has the
// pages the document had, and a full rewrite writes each node's "Count" from
// the pages it finds below it.

#include <vector>

namespace quillon {

class Object;
class XRef;

class PageTreeWalk {
  public:
    // An inner node of the tree, as entered, and the pages found below it
    // that no node walked before listed.
    struct Node {
        Object* dict;
        int pages;
    };

    // Walks the tree of the document's catalog; the caller holds the
    // table's lock when another thread may edit the document.
    explicit PageTreeWalk(XRef* xref);

    // False when the document has no catalog, its "Pages" is no dictionary,
    // or an inner root has no "Count": the document would not open.
    bool readable() const { return readable_; }
    int pageCount() const { return pages_; }
    // The root first when it is an inner node, then the others as entered.
    const std::vector<Node>& nodes() const { return nodes_; }

  private:
    bool readable_ = false;
    int pages_ = 0;
    std::vector<Node> nodes_;
};

}  // namespace quillon
