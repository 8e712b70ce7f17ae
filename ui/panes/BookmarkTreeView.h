#pragma once
// The bookmark pane's tree widget. It draws its rows itself: the row on the
// tree's background, black connector lines from each node to its parent and
// siblings, a circled minus (expanded) or plus (collapsed) on a node with
// children, then the icon and the title, the selected node's title bold and
// blue instead of on a highlight.
//
// The circle sits in the column Qt takes as the node's branch (one
// indentation wide, left of the item), so a click on it expands or collapses
// the node as Qt's own branch sign would; the title stays inside the item's
// rectangle, so a click on it is a click on the item.

#include <QTreeWidget>

namespace quillon {

class BookmarkTreeView : public QTreeWidget {
    Q_OBJECT
  public:
    // Between a line column's centre and the circle's edge, and between the
    // end of the node's line and its icon or title.
    static constexpr int kGap = 5;
    // The half length of the minus and plus strokes.
    static constexpr int kSign = 3;
    // Between the icon and the title.
    static constexpr int kIconGap = 3;

    explicit BookmarkTreeView(QWidget* parent = nullptr);

    // The node's level: 0 for a top-level node.
    int levelOf(const QModelIndex& index) const;
    // The left edge of the node's line column in the viewport: one
    // indentation a level, moved by the horizontal scroll.
    int lineColumn(const QModelIndex& index) const;
    // Where the node's title is drawn in the viewport (its width is the
    // title's in the font it is drawn in); empty for a node not shown.
    QRect textRect(const QModelIndex& index) const;
    QRect textRect(const QTreeWidgetItem* node) const { return textRect(indexFromItem(node)); }

  protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    int iconExtent() const;
    QFont titleFont(const QModelIndex& index) const;
    // The left edge of the title in the row whose line column starts at x.
    int titleLeft(const QModelIndex& index, int x) const;
};

}  // namespace quillon
