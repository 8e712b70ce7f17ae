#include "ui/dialogs/DialogDriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTabWidget>
#include <QTabletEvent>
#include <QTextEdit>
#include <QTimer>
#include <deque>
#include <utility>

namespace quillon {

namespace {

// The acts waiting for their modal dialogs, and the dialog the last one was
// given while it stays open.
struct ModalQueue {
    std::deque<std::function<void(DialogDriver&)>> acts;
    QPointer<QTimer> timer;
    QPointer<QWidget> handled;
};

ModalQueue& modalQueue() {
    static ModalQueue queue;
    return queue;
}

// How often the queue looks for a new modal dialog.
constexpr int kPollMilliseconds = 10;

// The window the next act is for: a popup menu open now (a context menu
// runs its own loop until an item is chosen, as a modal dialog does), else
// the active modal dialog. A progress window is passed over: it asks
// nothing, and whether it shows at all depends on how long the work takes,
// so it would take an act meant for the question after it only sometimes.
QWidget* askingWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    QWidget* open = QApplication::activeModalWidget();
    return qobject_cast<QProgressDialog*>(open) ? nullptr : open;
}

// The item of a menu or of its submenus, at any depth, by object name;
// null when w is no menu or has no such item. With path, the submenu
// entries that lead to it, outermost first.
QAction* menuItem(QWidget* w, const QString& name, std::vector<QAction*>* path = nullptr) {
    auto* menu = qobject_cast<QMenu*>(w);
    if (!menu || name.isEmpty()) return nullptr;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->objectName() == name) return a;
    }
    for (QAction* a : menu->actions()) {
        QMenu* sub = a->menu();
        if (!sub || sub == menu) continue;
        if (path) path->push_back(a);
        if (QAction* found = menuItem(sub, name, path)) return found;
        if (path) path->pop_back();
    }
    return nullptr;
}

// The names of a menu's items, its submenus' items after their entry.
void menuItemNames(const QMenu* menu, QStringList* names, int depth = 0) {
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (!a->objectName().isEmpty()) names->push_back(a->objectName());
        if (const QMenu* sub = a->menu(); sub && sub != menu && depth < 8)
            menuItemNames(sub, names, depth + 1);
    }
}

void pollModal() {
    ModalQueue& q = modalQueue();
    QWidget* open = askingWindow();
    if (!open || !open->isVisible()) {
        q.handled = nullptr;
        return;
    }
    if (open == q.handled || q.acts.empty()) return;
    q.handled = open;
    std::function<void(DialogDriver&)> act = std::move(q.acts.front());
    q.acts.pop_front();
    if (q.acts.empty() && q.timer) q.timer->stop();
    // The act runs after the poll, not inside it: a dialog the act opens in
    // turn runs its own event loop, in which the poll must go on.
    QMetaObject::invokeMethod(
        open,
        [act = std::move(act), dialog = QPointer<QWidget>(open)] {
            DialogDriver driver(dialog);
            act(driver);
        },
        Qt::QueuedConnection);
}

// The tablet pen strokes are drawn with: one device for the application's
// life, owned by it.
const QPointingDevice* syntheticPen() {
    static QPointer<QPointingDevice> pen;
    if (!pen) {
        pen = new QPointingDevice(
            QStringLiteral("synthetic pen"), 1, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3,
            QString(), QPointingDeviceUniqueId(), QCoreApplication::instance());
    }
    return pen;
}

// The entry of a view's model whose first column shows text, at the top
// level; invalid when none does.
QModelIndex rowWithText(const QAbstractItemView* view, const QString& text) {
    const QAbstractItemModel* model = view->model();
    if (!model) return {};
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (model->data(index, Qt::DisplayRole).toString() == text) return index;
    }
    return {};
}

bool selectRow(QAbstractItemView* view, const QModelIndex& index) {
    if (!index.isValid()) return false;
    view->setCurrentIndex(index);
    return view->currentIndex() == index;
}

// The named widgets under parent, depth first; a widget the toolkit names
// for itself ("qt_...") is left out with everything under it (a tab bar's
// scroll buttons, say).
void namedWidgets(const QWidget* parent, QStringList* names) {
    for (const QObject* child : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w) continue;
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("qt_"))) continue;
        if (!name.isEmpty()) names->push_back(name);
        namedWidgets(w, names);
    }
}

}  // namespace

QWidget* DialogDriver::activeModal() {
    return QApplication::activeModalWidget();
}

QWidget* DialogDriver::topLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == objectName) return w;
    }
    return nullptr;
}

DialogDriver DialogDriver::find(const QString& objectName) {
    return DialogDriver(objectName.isEmpty() ? activeModal() : topLevel(objectName));
}

void DialogDriver::whenModal(std::function<void(DialogDriver&)> act) {
    ModalQueue& q = modalQueue();
    q.acts.push_back(std::move(act));
    if (!q.timer) {
        q.timer = new QTimer(QCoreApplication::instance());
        q.timer->setInterval(kPollMilliseconds);
        QObject::connect(q.timer, &QTimer::timeout, pollModal);
    }
    q.timer->start();
}

int DialogDriver::pendingModal() {
    return static_cast<int>(modalQueue().acts.size());
}

void DialogDriver::clearModal() {
    ModalQueue& q = modalQueue();
    q.acts.clear();
    if (q.timer) q.timer->stop();
}

bool DialogDriver::clickAt(QWidget* widget, QPoint point, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers) {
    if (!widget || button == Qt::NoButton) return false;
    const QPointer<QWidget> target(widget);
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &move);
    if (!target) return false;
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, modifiers);
    QApplication::sendEvent(widget, &press);
    // What the press did may have taken the widget away.
    if (!target) return false;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
    return true;
}

QWidget* DialogDriver::widget(const QString& name) const {
    if (!dialog_) return nullptr;
    if (name.isEmpty()) return dialog_;
    return dialog_->findChild<QWidget*>(name);
}

bool DialogDriver::setText(const QString& name, const QString& text) {
    QWidget* w = widget(name);
    if (!w || !w->isEnabled()) return false;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->isReadOnly()) return false;
        // As typed: textEdited fires as well as textChanged.
        edit->selectAll();
        edit->insert(text);
        return edit->text() == text;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (!combo->isEditable()) return false;
        combo->setEditText(text);
        return true;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < spin->minimum() || value > spin->maximum()) return false;
        spin->setValue(value);
        return true;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || value < spin->minimum() || value > spin->maximum()) return false;
        spin->setValue(value);
        return true;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        if (edit->isReadOnly()) return false;
        edit->setPlainText(text);
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(w)) {
        if (edit->isReadOnly()) return false;
        edit->setPlainText(text);
        return true;
    }
    return false;
}

bool DialogDriver::check(const QString& name, bool on) {
    auto* button = qobject_cast<QAbstractButton*>(widget(name));
    if (!button || !button->isCheckable() || !button->isEnabled()) return false;
    if (button->isChecked() != on) button->click();
    return button->isChecked() == on;
}

bool DialogDriver::checkRow(const QString& name, int row, bool on) {
    auto* view = qobject_cast<QAbstractItemView*>(widget(name));
    if (!view || !view->isEnabled() || row < 0) return false;
    QAbstractItemModel* model = view->model();
    if (!model || row >= model->rowCount(view->rootIndex())) return false;
    const QModelIndex cell = model->index(row, 0, view->rootIndex());
    if (!(model->flags(cell) & Qt::ItemIsUserCheckable)) return false;
    return model->setData(cell, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool DialogDriver::select(const QString& name, int index) {
    QWidget* w = widget(name);
    if (!w || !w->isEnabled() || index < 0) return false;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (index >= combo->count()) return false;
        combo->setCurrentIndex(index);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        if (index >= tabs->count() || !tabs->isTabEnabled(index)) return false;
        tabs->setCurrentIndex(index);
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        const QAbstractItemModel* model = view->model();
        if (!model || index >= model->rowCount(view->rootIndex())) return false;
        return selectRow(view, model->index(index, 0, view->rootIndex()));
    }
    return false;
}

bool DialogDriver::select(const QString& name, const QString& text) {
    QWidget* w = widget(name);
    if (!w) return false;
    if (auto* combo = qobject_cast<QComboBox*>(w)) return select(name, combo->findText(text));
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == text) return select(name, i);
        }
        return false;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        return w->isEnabled() && selectRow(view, rowWithText(view, text));
    return false;
}

bool DialogDriver::click(const QString& name) {
    std::vector<QAction*> path;
    if (QAction* item = menuItem(dialog_, name, &path)) {
        // As a person does it: each submenu on the way is opened from its
        // entry, then the item is clicked where it shows; a menu runs the
        // item its mouse release lands on, and closes with the menus it
        // came from.
        auto* menu = static_cast<QMenu*>(dialog_.data());
        for (QAction* entry : path) {
            if (!entry->isEnabled() || !entry->isVisible()) return false;
            // Made active, the entry opens its submenu at once, as the
            // menu's own child: the item chosen there is then the answer
            // of the menu that was opened first.
            menu->setActiveAction(entry);
            QMenu* sub = entry->menu();
            if (!sub->isVisible()) return false;
            menu = sub;
        }
        const QRect at = menu->actionGeometry(item);
        if (!item->isEnabled() || !item->isVisible() || at.isEmpty()) return false;
        return clickAt(menu, at.center());
    }
    QWidget* w = widget(name);
    if (!w || !w->isEnabled()) return false;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->click();
        return true;
    }
    return clickAt(w, w->rect().center());
}

bool DialogDriver::stroke(const QString& name, const QList<QPointF>& points, bool pen,
                          double pressure) {
    QWidget* w = widget(name);
    if (!w || !w->isEnabled() || points.isEmpty()) return false;
    const QPointer<QWidget> target(w);
    for (qsizetype i = 0; i <= points.size(); ++i) {
        // Press at the first point, a move to each later one, release at
        // the last.
        const bool press = i == 0;
        const bool release = i == points.size();
        const QPointF local = points[release ? i - 1 : i];
        const QPointF global = w->mapToGlobal(local);
        if (pen) {
            const QEvent::Type type = press     ? QEvent::TabletPress
                                      : release ? QEvent::TabletRelease
                                                : QEvent::TabletMove;
            QTabletEvent event(type, syntheticPen(), local, global, release ? 0.0 : pressure, 0, 0,
                               0, 0, 0, Qt::NoModifier,
                               press || release ? Qt::LeftButton : Qt::NoButton,
                               release ? Qt::NoButton : Qt::LeftButton);
            QApplication::sendEvent(w, &event);
        } else {
            const QEvent::Type type = press     ? QEvent::MouseButtonPress
                                      : release ? QEvent::MouseButtonRelease
                                                : QEvent::MouseMove;
            QMouseEvent event(type, local, global, press || release ? Qt::LeftButton : Qt::NoButton,
                              release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &event);
        }
        // What the event did may have taken the widget away.
        if (!target) return false;
    }
    return true;
}

std::optional<QString> DialogDriver::text(const QString& name) const {
    if (const QAction* item = menuItem(dialog_, name)) return item->text();
    QWidget* w = widget(name);
    if (!w) return std::nullopt;
    if (w == dialog_.data()) return w->windowTitle();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return edit->toPlainText();
    if (auto* edit = qobject_cast<QTextEdit*>(w)) return edit->toPlainText();
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs->tabText(tabs->currentIndex());
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        return view->currentIndex().data(Qt::DisplayRole).toString();
    return QString();
}

DialogDriver::State DialogDriver::state(const QString& name) const {
    State s;
    if (const QAction* item = menuItem(dialog_, name)) {
        s.found = true;
        s.enabled = item->isEnabled();
        s.visible = item->isVisible();
        s.checkable = item->isCheckable();
        s.checked = item->isChecked();
        return s;
    }
    QWidget* w = widget(name);
    if (!w) return s;
    s.found = true;
    s.enabled = w->isEnabled();
    s.visible = w->isVisible();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        s.checkable = button->isCheckable();
        s.checked = button->isChecked();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        s.checkable = group->isCheckable();
        s.checked = group->isChecked();
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        s.index = combo->currentIndex();
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        s.index = tabs->currentIndex();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        s.index = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    }
    return s;
}

QStringList DialogDriver::children() const {
    QStringList names;
    if (auto* menu = qobject_cast<QMenu*>(dialog_.data())) menuItemNames(menu, &names);
    if (dialog_) namedWidgets(dialog_, &names);
    return names;
}

bool DialogDriver::close(bool accept) {
    if (!dialog_) return false;
    if (auto* dialog = qobject_cast<QDialog*>(dialog_.data())) {
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        return true;
    }
    return dialog_->close();
}

}  // namespace quillon
