/*
 * Builds the bookmark pane's tree from a document's outline, breadth first, or, when the outline
 * is absent or empty, as one node per page up to kMaxPageNodes. Each outline node stores its
 * OutlineItem pointer as an integer under kItemRole, and each page node stores its 1-based page
 * under kPageRole; itemOf and pageOf read these back. A node carries only one of the two roles, so
 * the other read gives null or 0. find searches the built tree by displayed text, and expandBelow
 * sets the expanded state of a whole subtree.
 */
#include "ui/panes/BookmarkTree.h"

#include <deque>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"

namespace quillon {

namespace {

// Two separate roles, so the item pointer and the page number never share a data slot.
constexpr int kItemRole = Qt::UserRole;
constexpr int kPageRole = Qt::UserRole + 1;

QTreeWidgetItem* outlineNode(OutlineItem* item) {
    auto* node = new QTreeWidgetItem();
    const char16_t* title = item->getTitle();
    // A null title gives an empty text, so the node is still added and keeps its place among its
    // siblings.
    const QString text = title ? QString::fromUtf16(title, item->getTitleLength()) : QString();
    node->setText(0, text);
    // The pane cuts a long title off at its edge: the whole of it shows when
    // the pointer rests on it.
    node->setToolTip(0, text);
    // Kept as a plain integer that itemOf casts back; the node does not own the item.
    node->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    return node;
}

}  // namespace

void BookmarkTree::fill(QTreeWidget* tree, PDFDoc* doc) {
    tree->clear();
    tree->setIndentation(kIndent);
    if (!doc) return;
    // A null outline, or one with no items, falls through to the page nodes below.
    OutlineItem* root = doc->getOutline() ? doc->getOutline()->getItems() : nullptr;
    if (root && root->getLength() > 0) {
        // Level by level: each node's children are added when it leaves the
        // queue, so the tree's shape is the outline's.
        std::deque<std::pair<QTreeWidgetItem*, OutlineItem*>> queue;
        for (int i = 0; i < root->getLength(); ++i) {
            QTreeWidgetItem* node = outlineNode(root->getKid(i));
            tree->addTopLevelItem(node);
            queue.emplace_back(node, root->getKid(i));
        }
        while (!queue.empty()) {
            // The pair is copied out before pop_front, which would otherwise leave a reference to
            // a removed element.
            auto [parent, item] = queue.front();
            queue.pop_front();
            for (int i = 0; i < item->getLength(); ++i) {
                QTreeWidgetItem* node = outlineNode(item->getKid(i));
                parent->addChild(node);
                queue.emplace_back(node, item->getKid(i));
            }
        }
        // A document with an outline gets no page nodes.
        return;
    }
    // A page count below kMaxPageNodes gives one node per page; a larger one is cut off at
    // kMaxPageNodes, and a count of 0 gives no nodes.
    const int pages = std::min(doc->getNumPages(), kMaxPageNodes);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(pages);
    for (int p = 1; p <= pages; ++p) {
        auto* node = new QTreeWidgetItem();
        node->setText(0, QString::fromStdU16String(ResFormatText(kTextPageNode, {p})));
        node->setData(0, kPageRole, p);
        nodes.append(node);
    }
    // The nodes are collected first and added in a single call rather than one at a time.
    tree->addTopLevelItems(nodes);
}

OutlineItem* BookmarkTree::itemOf(const QTreeWidgetItem* node) {
    if (!node) return nullptr;
    // For a page node the role is empty, its value is 0, and the cast gives null.
    return reinterpret_cast<OutlineItem*>(node->data(0, kItemRole).value<quintptr>());
}

int BookmarkTree::pageOf(const QTreeWidgetItem* node) {
    return node ? node->data(0, kPageRole).toInt() : 0;
}

QTreeWidgetItem* BookmarkTree::find(const QTreeWidget* tree, std::u16string_view title) {
    const QString wanted = QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
    // Depth first, each node before its children: the stack holds the
    // siblings still to visit in reverse order.
    std::vector<QTreeWidgetItem*> stack;
    // The nodes are pushed last to first, so the first top-level node is popped first.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* node = stack.back();
        stack.pop_back();
        // An exact text match; with duplicate titles, the first one in this order wins.
        if (node->text(0) == wanted) return node;
        for (int i = node->childCount() - 1; i >= 0; --i) stack.push_back(node->child(i));
    }
    return nullptr;
}

void BookmarkTree::expandBelow(QTreeWidgetItem* node, bool expand) {
    std::deque<QTreeWidgetItem*> queue{node};
    while (!queue.empty()) {
        QTreeWidgetItem* n = queue.front();
        queue.pop_front();
        // Leaves are skipped, so their expanded flag is left untouched.
        if (n->childCount() == 0) continue;
        n->setExpanded(expand);
        for (int i = 0; i < n->childCount(); ++i) queue.push_back(n->child(i));
    }
}

}  // namespace quillon
