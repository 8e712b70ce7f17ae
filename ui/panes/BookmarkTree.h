#pragma once
// The bookmark pane's tree: the document's outline as nodes, level by level,
// or one node a page for a document without one. A node carries the outline
// item it shows (valid while the document that owns the outline is open) or
// the page it stands for, and an outline node's tooltip is its whole title.
//
// The outline was read bounded (every item once, limited depth and count),
// so the tree built from it is too; a document of many pages gets at most as
// many page nodes as an outline may have items.

#include <QTreeWidget>
#include <string_view>

#include "document/Outline.h"

namespace quillon {

class PDFDoc;

class BookmarkTree {
  public:
    // The page node's text: "Page %d".
    static constexpr int kTextPageNode = 169;
    static constexpr int kIndent = 26;
    static constexpr int kMaxPageNodes = OutlineItem::kMaxItems;

    // Empties tree and fills it for doc (nothing without one).
    static void fill(QTreeWidget* tree, PDFDoc* doc);
    // The outline item of a node; null for a page node.
    static OutlineItem* itemOf(const QTreeWidgetItem* node);
    // The page of a page node; 0 for an outline node.
    static int pageOf(const QTreeWidgetItem* node);
    // The first node, each before its children and siblings in order, whose
    // text is title code unit for code unit; null when none.
    static QTreeWidgetItem* find(const QTreeWidget* tree, std::u16string_view title);
    // Expands or collapses node and every descendant that has children.
    static void expandBelow(QTreeWidgetItem* node, bool expand);
};

}  // namespace quillon
