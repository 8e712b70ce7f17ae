// TfrmMain's navigation panes: the bookmark tree and the digital-signature
// tree in the side area, what a click on a bookmark does, and the bookmark
// menu's commands.

#include <QAction>
#include <QMouseEvent>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

#include "document/DisplayModelSplash.h"
#include "document/LinkDest.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "ui/canvas/uCanvas.h"
#include "ui/panes/BookmarkTree.h"
#include "ui/panes/BookmarkTreeView.h"
#include "ui/panes/SignatureTree.h"
#include "ui/window/EventHook.h"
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
    // The bookmark menu opens with the right button up, as the page's does.
    tvBookMark_->setContextMenuPolicy(Qt::PreventContextMenu);
    new EventHook(tvBookMark_->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            tvBookMarkMouseUp(e->button(), e->position().toPoint());
        }
        return false;
    });
    // A tab pressed shows its pane; released on the tab shown, it closes it.
    connect(tabSides_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index != sideTab_) tabSidesChange(index);
    });
    new EventHook(tabSides_, [this](QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        const int index = tabSides_->tabAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && index >= 0) tabSidesMouseDown(index);
        return false;
    });
}

void TfrmMain::tabSidesChange(int index) {
    const int old = sideTab_;
    sideTabTag_ = old;
    if (index == old) return;
    sideTab_ = index;
    // One pane at a time, the one the selector names: the others go, and
    // with none the side area itself.
    for (int tab = 0; tab < 2; ++tab) showSideTab(tab, tab == index);
    showSideTab(-1, index < 0);
}

void TfrmMain::tabSidesMouseDown(int index) {
    if (index == sideTabTag_) tabSidesChange(-1);
    sideTabTag_ = sideTab_;
}

void TfrmMain::showSideTab(int index, bool shown) {
    switch (index) {
        case 0:
            actions_->action(CommandId::ShowMarks)->setChecked(shown);
            tvBookMark_->setVisible(shown);
            break;
        case 1:
            actions_->action(CommandId::ShowDigts)->setChecked(shown);
            tvDigital_->setVisible(shown);
            break;
        default:
            // No tab: the side pane itself goes.
            pnlSides_->setVisible(!shown);
            break;
    }
}

void TfrmMain::FillBookmarkTree() {
    BookmarkTree::fill(tvBookMark_, IsOpen() ? session_->state().getDoc() : nullptr);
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

void TfrmMain::tvBookMarkMouseUp(Qt::MouseButton button, const QPoint& at) {
    if (!IsOpen()) return;
    if (button == Qt::RightButton) {
        PopupAtCursor(nullptr, popupMenu("pmBookmark"));
        return;
    }
    QTreeWidgetItem* node = tvBookMark_->currentItem();
    if (button != Qt::LeftButton || !node || tvBookMark_->itemAt(at) != node) return;
    if (!tvBookMark_->textRect(node).contains(at)) return;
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
