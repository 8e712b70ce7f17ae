#include "ui/panes/BookmarkTreeView.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace quillon {

BookmarkTreeView::BookmarkTreeView(QWidget* parent) : QTreeWidget(parent) {
    // The line columns move by the scroll in pixels, not by whole columns.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int BookmarkTreeView::levelOf(const QModelIndex& index) const {
    int level = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++level;
    return level;
}

int BookmarkTreeView::lineColumn(const QModelIndex& index) const {
    // The row starts where the tree's column does; the scroll moves it left.
    const int rowLeft = header()->sectionPosition(0);
    return indentation() * levelOf(index) + rowLeft - horizontalScrollBar()->value();
}

int BookmarkTreeView::iconExtent() const {
    const QSize size = iconSize();
    return size.isValid() ? size.height()
                          : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
}

QFont BookmarkTreeView::titleFont(const QModelIndex& index) const {
    QFont f = font();
    if (selectionModel() && selectionModel()->isSelected(index)) f.setBold(true);
    return f;
}

int BookmarkTreeView::titleLeft(const QModelIndex& index, int x) const {
    int left = x + indentation() + kGap;
    if (!index.data(Qt::DecorationRole).value<QIcon>().isNull()) left += iconExtent() + kIconGap;
    return left;
}

QRect BookmarkTreeView::textRect(const QModelIndex& index) const {
    const QRect row = visualRect(index);
    if (!row.isValid()) return {};
    const QFontMetrics metrics(titleFont(index));
    const QString text = index.data(Qt::DisplayRole).toString();
    return QRect(titleLeft(index, lineColumn(index)), row.top(), metrics.horizontalAdvance(text),
                 row.height());
}

void BookmarkTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QRect& rect = option.rect;
    painter->save();
    // The row on the tree's background: no highlight, the selection shows in
    // its title.
    painter->fillRect(QRect(0, rect.top(), viewport()->width(), rect.height()),
                      viewport()->palette().brush(viewport()->backgroundRole()));
    drawBranches(painter, rect, index);

    const int x = lineColumn(index);
    const int left = x + indentation() + kGap;
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        const int extent = iconExtent();
        icon.paint(painter, QRect(left, rect.top() + (rect.height() - extent) / 2, extent, extent));
    }
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->setFont(titleFont(index));
    painter->setPen(selected ? QColor(Qt::blue) : palette().color(QPalette::Text));
    // As wide as the viewport allows: a long title is cut at the pane's edge.
    const int textLeft = titleLeft(index, x);
    const QRect textArea(textLeft, rect.top(), std::max(1, viewport()->width() - textLeft),
                         rect.height());
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void BookmarkTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                    const QModelIndex& index) const {
    const int d = indentation();
    const int x = lineColumn(index);
    // The node's column is scrolled out of sight with the start of its line.
    if (x + d <= -kGap) return;
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int m = top + rect.height() / 2;
    int e = x + d / 2;
    const QAbstractItemModel* items = model();
    const bool children = items->hasChildren(index);
    const int level = levelOf(index);
    auto hasNextSibling = [items](const QModelIndex& i) {
        return i.row() + 1 < items->rowCount(i.parent());
    };
    const QModelIndex below = indexBelow(index);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(Qt::black, 0));
    painter->drawLine(children ? e + kGap : e, m, x + d + kGap, m);
    painter->drawLine(e, m, e, top - 1);
    if ((below.isValid() && levelOf(below) == level) || hasNextSibling(index))
        painter->drawLine(e, m, e, bottom + 1);
    if (children) {
        // Filled with the background: the lines through the centre stop at
        // the circle and leave only the sign inside it.
        painter->setBrush(viewport()->palette().brush(viewport()->backgroundRole()));
        painter->drawEllipse(QPoint(e, m), kGap, kGap);
        painter->drawLine(e - kSign, m, e + kSign, m);
        if (!isExpanded(index)) painter->drawLine(e, m - kSign, e, m + kSign);
    }
    // An ancestor's line runs on past this row to its next sibling.
    for (QModelIndex a = index.parent(); a.isValid(); a = a.parent()) {
        e -= d;
        if (hasNextSibling(a)) painter->drawLine(e, top, e, bottom);
    }
    painter->restore();
}

}  // namespace quillon
