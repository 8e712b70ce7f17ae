// The bookmark tree's own drawing, read back from the pixels of the widget
// grabbed on the offscreen platform: connector lines in the columns the
// indentation gives, the circled minus and plus, no line below a last child,
// the selected title in blue and bold, the lines following the horizontal
// scroll, and a click on the circle expanding and collapsing as Qt's branch
// sign does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "ui/panes/BookmarkTree.h"
#include "ui/panes/BookmarkTreeView.h"

namespace quillon {
namespace {

constexpr int kD = BookmarkTree::kIndent;
// The half length of the minus and plus strokes.
constexpr int kSign = 3;

bool black(const QImage& image, int x, int y) {
    if (!image.rect().contains(x, y)) return false;
    return (image.pixel(x, y) & 0xffffff) == 0;
}

// Pixels of the title in rect that are clearly blue, and those that are
// ink at all (not the white background).
struct Ink {
    int blue = 0;
    int any = 0;
};

Ink inkIn(const QImage& image, const QRect& rect) {
    Ink ink;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white) continue;
            ++ink.any;
            if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) ++ink.blue;
        }
    return ink;
}

// Two roots; the first has two children, the last of them a grandchild.
//   Root one        (expanded)
//     Child one
//     Section       (last child, collapsed, selected)
//       Grandchild
//   Section         (last root)
class BookmarkTreeViewTest : public ::testing::Test {
  protected:
    BookmarkTreeViewTest() {
        tree_.setHeaderHidden(true);
        tree_.setIndentation(kD);
        rootOne_ = new QTreeWidgetItem(&tree_, QStringList{"Root one"});
        childOne_ = new QTreeWidgetItem(rootOne_, QStringList{"Child one"});
        childTwo_ = new QTreeWidgetItem(rootOne_, QStringList{"Section"});
        grandchild_ = new QTreeWidgetItem(childTwo_, QStringList{"Grandchild"});
        rootTwo_ = new QTreeWidgetItem(&tree_, QStringList{"Section"});
        rootOne_->setExpanded(true);
        tree_.setCurrentItem(childTwo_);
        tree_.resize(260, 200);
        tree_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tree_));
    }

    // Makes the page wider than the pane, so that it scrolls, and scrolls
    // it h pixels to the right.
    void scrollTo(int h) {
        tree_.header()->setStretchLastSection(false);
        tree_.setColumnWidth(0, 600);
        // The scroll range follows the column's width once laid out.
        QCoreApplication::processEvents();
        tree_.horizontalScrollBar()->setValue(h);
        ASSERT_EQ(tree_.horizontalScrollBar()->value(), h);
    }

    QImage grab() {
        return tree_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect row(QTreeWidgetItem* node) { return tree_.visualItemRect(node); }
    int middle(QTreeWidgetItem* node) { return row(node).top() + row(node).height() / 2; }

    BookmarkTreeView tree_;
    QTreeWidgetItem* rootOne_;
    QTreeWidgetItem* childOne_;
    QTreeWidgetItem* childTwo_;
    QTreeWidgetItem* grandchild_;
    QTreeWidgetItem* rootTwo_;
};

TEST_F(BookmarkTreeViewTest, ConnectorsSignsAndTheSelectedTitle) {
    // At h = 0 and at h = 10: every line column moves by the scroll.
    for (const int h : {0, 10}) {
        SCOPED_TRACE(h);
        scrollTo(h);
        const QImage image = grab();
        // The centre of the line column at each level.
        const int e0 = kD / 2 - h;
        const int e1 = kD + kD / 2 - h;
        struct Pixel {
            const char* what;
            QTreeWidgetItem* node;
            int x;
            int dy;  // from the row's middle; 99 for its bottom, -99 for its top
            bool isBlack;
        };
        const Pixel pixels[] = {
            // Root one: expanded, a minus in its circle, its line down to
            // its sibling, none inside the circle.
            {"minus", rootOne_, e0 - kSign, 0, true},
            {"minus", rootOne_, e0 + kSign, 0, true},
            {"circle right", rootOne_, e0 + 5, -1, true},
            {"circle top", rootOne_, e0, -5, true},
            {"no bar in a minus", rootOne_, e0, -2, false},
            {"no bar in a minus", rootOne_, e0, 2, false},
            {"between circle and sign", rootOne_, e0 - 4, 0, false},
            {"down to the next root", rootOne_, e0, 99, true},
            {"line to the title", rootOne_, e0 + 5 + 3, 0, true},
            // Child one: a leaf with a sibling after it; its line runs from
            // the column's centre; the root's line passes by.
            {"up to its parent", childOne_, e1, -99, true},
            {"down to its sibling", childOne_, e1, 99, true},
            {"leaf's line", childOne_, e1 + 2, 0, true},
            {"leaf's line", childOne_, 2 * kD + 5 - h, 0, true},
            {"root's line passes", childOne_, e0, -99, true},
            {"root's line passes", childOne_, e0, 99, true},
            // Section under root one: the last child, collapsed, a plus;
            // nothing below it in its column, the root's line still passes.
            {"plus bar", childTwo_, e1, -kSign, true},
            {"plus bar", childTwo_, e1, kSign, true},
            {"plus stroke", childTwo_, e1 + kSign, 0, true},
            {"up from a last child", childTwo_, e1, -99, true},
            {"nothing below a last child", childTwo_, e1, 99, false},
            {"line to the title", childTwo_, e1 + 5 + 3, 0, true},
            {"root's line passes", childTwo_, e0, 99, true},
            // The last root: up, across, nothing below.
            {"up from the last root", rootTwo_, e0, -99, true},
            {"nothing below the last root", rootTwo_, e0, 99, false},
            {"leaf's line", rootTwo_, e0 + 4, 0, true},
        };
        for (const Pixel& p : pixels) {
            SCOPED_TRACE(std::string(p.what) + " " + p.node->text(0).toStdString());
            const QRect r = row(p.node);
            const int y = p.dy == 99 ? r.bottom() : p.dy == -99 ? r.top() : middle(p.node) + p.dy;
            EXPECT_EQ(black(image, p.x, y), p.isBlack) << "at " << p.x << "," << y;
        }
        // The grandchild is hidden under its collapsed parent: its column
        // stays blank.
        EXPECT_FALSE(black(image, 2 * kD + kD / 2 - h, row(childTwo_).bottom()));

        // The titles: the selected one in blue and bold, the same title
        // unselected in the palette's black, normal weight.
        const QRect selected = tree_.textRect(tree_.indexFromItem(childTwo_));
        const QRect plain = tree_.textRect(tree_.indexFromItem(rootTwo_));
        EXPECT_EQ(selected.left(), 2 * kD + 5 - h);
        EXPECT_EQ(plain.left(), kD + 5 - h);
        const Ink blue = inkIn(image, selected);
        const Ink black = inkIn(image, plain);
        EXPECT_GT(blue.blue, 20);
        EXPECT_GT(blue.blue * 2, blue.any);
        EXPECT_GT(black.any, 20);
        EXPECT_EQ(black.blue, 0);
        // Bold: the same word takes more ink and more width.
        EXPECT_GT(blue.any, black.any);
        EXPECT_GT(selected.width(), plain.width());
        // No selection highlight: the selected row's background stays white
        // right of its title.
        EXPECT_EQ(image.pixelColor(selected.right() + 10, middle(childTwo_)), QColor(Qt::white));
    }
}

TEST_F(BookmarkTreeViewTest, ScrolledPastItsColumnANodeDrawsNoLines) {
    // At h = d + 5 the top-level column ends at x + d = -5: nothing of the
    // roots' lines, while the children's column (e = d / 2 - 5) is still drawn.
    // The roots' titles would start where their lines end, at x + d + 5 = 0:
    // without them only a line can darken that pixel.
    rootOne_->setText(0, QString());
    rootTwo_->setText(0, QString());
    scrollTo(kD + 5);
    const QImage image = grab();
    const int e1 = kD / 2 - 5;
    EXPECT_TRUE(black(image, e1, row(childOne_).top()));
    EXPECT_TRUE(black(image, e1, middle(childTwo_) - 2));
    EXPECT_FALSE(black(image, 0, middle(rootTwo_)));
    EXPECT_FALSE(black(image, 0, middle(rootOne_)));
}

TEST_F(BookmarkTreeViewTest, AClickOnTheCircleTogglesAndOnTheTitleSelects) {
    QSignalSpy clicked(&tree_, &QTreeWidget::itemClicked);
    const int e1 = kD + kD / 2;
    const QPoint circle(e1, middle(childTwo_));
    ASSERT_FALSE(childTwo_->isExpanded());
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, circle);
    ASSERT_TRUE(childTwo_->isExpanded());
    // Expanded, it shows a minus where the plus was, and the grandchild's
    // row: its own line up to its parent, the root's line passing by, and
    // nothing in the column of its parent, the last child.
    QImage image = grab();
    EXPECT_FALSE(black(image, circle.x(), circle.y() - 2));
    EXPECT_TRUE(black(image, circle.x() + kSign, circle.y()));
    const QRect g = row(grandchild_);
    EXPECT_TRUE(black(image, 2 * kD + kD / 2, g.top()));
    for (const int y : {g.top(), middle(grandchild_), g.bottom()}) {
        EXPECT_TRUE(black(image, kD / 2, y)) << y;
        EXPECT_FALSE(black(image, e1, y)) << y;
    }
    // On the circle's edge as well: the whole line column is the branch.
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, circle + QPoint(4, 0));
    EXPECT_FALSE(childTwo_->isExpanded());
    image = grab();
    EXPECT_TRUE(black(image, circle.x(), circle.y() - 2));
    // A click on the circle neither moves the selection nor clicks the node.
    EXPECT_EQ(tree_.currentItem(), childTwo_);
    EXPECT_EQ(clicked.count(), 0);

    // A click on a title selects its node and is a click on it.
    const QRect title = tree_.textRect(tree_.indexFromItem(rootTwo_));
    QTest::mouseClick(tree_.viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(tree_.currentItem(), rootTwo_);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QTreeWidgetItem*>(), rootTwo_);
    // Once selected it is drawn bold, and its text rectangle grows with it.
    EXPECT_GT(tree_.textRect(tree_.indexFromItem(rootTwo_)).width(), title.width());
}

}  // namespace
}  // namespace quillon
