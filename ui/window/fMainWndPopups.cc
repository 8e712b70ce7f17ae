// TfrmMain's popup menus: a menu opened where the person asked for it, whose
// chosen command runs only after the menu has closed, posted to the window
// (a command run from inside the menu's own event loop, a dialog say, would
// run while the menu still holds the mouse).
// A menu made for one click (a seal's menu) may then be gone; its items are
// the window's actions, which outlive it.

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <map>

#include "ui/canvas/uCanvas.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

bool isWindowAction(const MainActions& actions, const QAction* a) {
    const auto& all = actions.actions();
    return std::find(all.begin(), all.end(), a) != all.end();
}

// The menu shown is a copy whose items run nothing: a menu triggers the item
// chosen itself, before it closes, and that must not happen here. Each copy
// maps back to its item in original.
void copyItems(const QMenu* from, QMenu* to, std::map<const QAction*, QAction*>* original) {
    for (QAction* a : from->actions()) {
        QAction* copy = nullptr;
        if (a->isSeparator()) {
            copy = to->addSeparator();
        } else if (auto* sub = a->menu<QMenu*>()) {
            QMenu* subCopy = to->addMenu(a->icon(), a->text());
            copyItems(sub, subCopy, original);
            copy = subCopy->menuAction();
        } else {
            copy = to->addAction(a->icon(), a->text());
            copy->setCheckable(a->isCheckable());
            copy->setChecked(a->isChecked());
            copy->setShortcut(a->shortcut());
            copy->setToolTip(a->toolTip());
            copy->setStatusTip(a->statusTip());
            copy->setFont(a->font());
            copy->setIconVisibleInMenu(a->isIconVisibleInMenu());
            (*original)[copy] = a;
        }
        copy->setObjectName(a->objectName());
        copy->setEnabled(a->isEnabled());
        copy->setVisible(a->isVisible());
    }
}

}  // namespace

void TfrmMain::TrackPopup(QWidget* control, QMenu* menu, const QPoint& point) {
    if (!menu) return;
    popupPoint_ = point;
    QMenu shown(this);
    // The copy answers to the menu's name ("pmPage", "pmSeal"), as its items
    // to theirs.
    shown.setObjectName(menu->objectName());
    std::map<const QAction*, QAction*> original;
    copyItems(menu, &shown, &original);
    const auto found = original.find(shown.exec(point));
    // A page canvas's menu is about the annotation right-clicked: it is
    // forgotten once the menu closed and what was chosen from it has run.
    const QPointer<TViewCanvas> canvas(qobject_cast<TViewCanvas*>(control));
    if (found == original.end()) {
        if (canvas) canvas->clearClickedAnnot();
        return;
    }
    // Guarded: the control or a menu's own item may go before the post runs.
    // The posted item is told from a window action when it runs.
    const QPointer<QAction> item(found->second);
    const QPointer<QWidget> from(control);
    QMetaObject::invokeMethod(
        this,
        [this, item, from, canvas] {
            RunPostedMenuItem(item, from);
            if (canvas) canvas->clearClickedAnnot();
        },
        Qt::QueuedConnection);
}

void TfrmMain::PopupAtCursor(QWidget* control, QMenu* menu) {
    TrackPopup(control, menu, QCursor::pos());
}

void TfrmMain::RunPostedMenuItem(QAction* item, QWidget* control) {
    if (!item) return;
    if (isWindowAction(*actions_, item)) {
        RunPostedAction(item, control);
        return;
    }
    item->trigger();
}

void TfrmMain::RunPostedAction(QAction* action, QWidget* control) {
    if (!action) return;
    // Nested commands (a dialog that runs another) see their own component
    // and leave this one's as it was.
    const QPointer<QWidget> before = actionComponent_;
    actionComponent_ = control;
    action->trigger();
    actionComponent_ = before;
}

void TfrmMain::SyncToolButton(QAction* action) {
    auto* button = qobject_cast<QToolButton*>(actionComponent_.data());
    if (!action || !button || button->parentWidget() != barMenus_) return;
    button->setDown(action->isChecked());
}

}  // namespace quillon
