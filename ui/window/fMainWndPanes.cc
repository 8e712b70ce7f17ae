// TfrmMain's navigation panes: the bookmark tree and the digital-signature
// tree in the side area, what a click on a bookmark does, and the bookmark
// menu's commands.

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

#include "document/DisplayModelSplash.h"
#include "document/LinkDest.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "ui/canvas/uCanvas.h"
#include "ui/panes/BookmarkTree.h"
#include "ui/panes/SignatureTree.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// No bookmark is selected; the clipboard cannot be written.
constexpr int kTextNoBookmark = 198;
constexpr int kTextClipboardFailed = 199;

}  // namespace

void TfrmMain::connectPanes() {
    tvBookMark_->setIndentation(BookmarkTree::kIndent);
    tvDigital_->setIndentation(SignatureTree::kIndent);
    tvBookMark_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDigital_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvBookMark_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvBookMark_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { tvBookMarkClicked(node); });
    connect(tvBookMark_, &QWidget::customContextMenuRequested, this, [this] {
        if (!IsOpen()) return;
        if (QMenu* menu = popupMenu("pmBookmark")) menu->popup(QCursor::pos());
    });
    // The signature tab's action follows its pane as the bookmark tab's does.
    QAction* digits = actions_->action("actShowDigts");
    connect(tabSides_, &QTabBar::tabBarClicked, this,
            [this, digits](int) { digits->setChecked(tvDigital_->isVisibleTo(this)); });
}

void TfrmMain::FillBookmarkTree() {
    BookmarkTree::fill(tvBookMark_, IsOpen() ? win_->getDoc() : nullptr);
}

int TfrmMain::FillSignatureTree(PDFDoc* doc) {
    return SignatureTree::fill(tvDigital_, doc);
}

int TfrmMain::GotoBookMark(const std::u16string& title) {
    QTreeWidgetItem* node = BookmarkTree::find(tvBookMark_, title);
    if (!node) return 0;
    followBookmark(node);
    tvBookMark_->setCurrentItem(node);
    return 1;
}

void TfrmMain::tvBookMarkClicked(QTreeWidgetItem* node) {
    if (!IsOpen() || !node || node != tvBookMark_->currentItem()) return;
    followBookmark(node);
}

void TfrmMain::followBookmark(QTreeWidgetItem* node) {
    DisplayModelSplash* view = canvas_ ? canvas_->sdm() : nullptr;
    if (!IsOpen() || !view) return;
    if (const int page = BookmarkTree::pageOf(node)) {
        view->goToPage(page, 0, 0);
        return;
    }
    // Only places in this document are followed from the pane.
    const OutlineItem* item = BookmarkTree::itemOf(node);
    const LinkDest* dest = item ? item->getDest() : nullptr;
    if (dest && dest->getPageNum() > 0)
        view->goToDest(dest->getPageNum(), dest->getChangeLeft(), dest->getLeft(),
                       dest->getChangeTop(), dest->getTop());
}

void TfrmMain::actExpandExecute(bool expand) {
    QTreeWidgetItem* node = tvBookMark_->currentItem();
    if (!node) {
        ShowMessage(kTextNoBookmark, true, false);
        return;
    }
    BookmarkTree::expandBelow(node, expand);
}

void TfrmMain::actCopytxtExecute() {
    QTreeWidgetItem* node = tvBookMark_->currentItem();
    if (!node) {
        ShowMessage(kTextNoBookmark, true, false);
        return;
    }
    if (!clipboard_.setText(node->text(0).toStdString()))
        ShowMessage(kTextClipboardFailed, true, false);
}

}  // namespace quillon
