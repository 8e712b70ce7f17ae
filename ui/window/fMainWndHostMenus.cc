// The host's own menus and tool buttons, and full size: the window moved
// into a maximised top-level window of its own and back.

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>

#include "core/base/CheckedInt.h"
#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "ui/window/EventHook.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// What the host hears around a switch to full size and back: names the
// host matches, the same in every language.
constexpr const char16_t* kFullSizeBegin = u"全屏_BEGIN";
constexpr const char16_t* kFullSizeDone = u"返回";
constexpr const char16_t* kSmallSizeBegin = u"返回_BEGIN";
constexpr const char16_t* kSmallSizeDone = u"全屏";
// The design height of a host tool button.
constexpr int kToolHeight = 25;
constexpr int kToolImageSize = 16;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The id as the host's number: decimal digits only, and a value an int
// holds; none otherwise (a longer run of digits is no number, not a
// wrapped one).
std::optional<int> hostNumber(std::u16string_view id) {
    if (id.empty()) return std::nullopt;
    int n = 0;
    for (char16_t c : id) {
        if (!isDigit(c)) return std::nullopt;
        if (!checkedMul(n, 10, &n) || !checkedAdd(n, c - u'0', &n)) return std::nullopt;
    }
    return n;
}

// Captions reach the items as 8-bit text in the system code page: what it
// cannot hold does not show.
QString eightBit(std::u16string_view text) {
    return QString::fromStdU16String(AnsiToWide(WideToAnsi(text)));
}

QString named(const char* prefix, const std::u16string& id) {
    return QLatin1String(prefix) + QString::fromStdU16String(id);
}

}  // namespace

// ---- Host menus and tools -------------------------------------------------

const TfrmMain::HostItem* TfrmMain::findHostItem(const std::vector<HostItem>& items,
                                                 std::u16string_view id) {
    for (const HostItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

QMenu* TfrmMain::menuParent() {
    if (!menuParent_) menuParent_ = popupMenu("pmFiles");
    return menuParent_;
}

void TfrmMain::AppendMenu(std::u16string_view id, std::u16string_view caption) {
    if (id.empty() || caption.empty()) return;
    std::u16string key(id);
    size_t digits = 0;
    while (digits < key.size() && isDigit(key[digits])) ++digits;
    // Only the character right after the digits, and only when it ends the
    // id, opens or closes a submenu.
    bool opens = false;
    if (digits + 1 == key.size() && (key.back() == u'>' || key.back() == u'<')) {
        opens = key.back() == u'>';
        const bool closes = !opens;
        key.pop_back();
        if (closes) {
            // Back to the menu above; the menus of the menu bar and the File
            // menu have none.
            if (auto* above = qobject_cast<QMenu*>(menuParent()->parent())) menuParent_ = above;
            return;
        }
    }
    // ">" alone names nothing to open.
    if (key.empty()) return;
    const QString text = eightBit(caption);

    if (const std::optional<int> number = hostNumber(key)) {
        if (findHostItem(hostMenuItems_, key)) return;
        QMenu* parent = menuParent();
        QAction* item = nullptr;
        QMenu* submenu = nullptr;
        if (opens) {
            submenu = new QMenu(text, parent);
            submenu->setObjectName(named("HostPopup", key));
            item = parent->addMenu(submenu);
        } else {
            item = parent->addAction(text);
            item->setSeparator(caption == u"-");
            connect(item, &QAction::triggered, this,
                    [this, item] { hostItemClicked(item, hostMenuItems_, true); });
        }
        item->setObjectName(named("HostMenu", key));
        item->setToolTip(text);
        item->setStatusTip(text);
        hostMenuItems_.push_back({key, item, false});
        if (submenu) {
            menuParent_ = submenu;
        } else if (session_->host().EvevtTeam != 0 && caption != u"-") {
            AppendTools(key, caption, true, *number);
        }
        return;
    }

    // A menu of its own on the menu bar, after the File menu and the host's
    // menus before it; the button shows the id.
    auto* entry = new QAction(QString::fromStdU16String(key), barMenus_);
    entry->setObjectName(named("HostMenu", key));
    barMenus_->insertAction(actions_->action(CommandId::View), entry);
    if (QWidget* button = barMenus_->widgetForAction(entry))
        button->setObjectName(named("HostMenu", key));
    auto* popup = new QMenu(this);
    popup->setObjectName(named("HostPopup", key));
    connect(entry, &QAction::triggered, this,
            [this, entry, popup] { DoMainMenuPopup(entry, popup); });
    menuParent_ = popup;
    hostMenuItems_.push_back({key, entry, false});
}

QIcon TfrmMain::hostToolImage(int index) {
    QPixmap picture(kToolImageSize, kToolImageSize);
    picture.fill(Qt::transparent);
    QPainter paint(&picture);
    paint.setRenderHint(QPainter::Antialiasing);
    paint.setPen(Qt::NoPen);
    paint.setBrush(QColor::fromHsv(index * 360 / kHostToolImages, 200, 200));
    paint.drawRoundedRect(QRectF(1, 1, kToolImageSize - 2, kToolImageSize - 2), 3, 3);
    paint.end();
    return QIcon(picture);
}

void TfrmMain::AppendTools(std::u16string_view id, std::u16string_view caption, bool fromMenu,
                           int image) {
    if (id.empty() || caption.empty()) return;
    const std::u16string key(id);
    if (findHostItem(hostToolItems_, key)) return;
    if (caption == u"-") {
        barCustom_->addSeparator();
    } else {
        const QString text = eightBit(caption);
        const int shown = image >= 0 && image < kHostToolImages ? image : 0;
        auto* tool = new QAction(hostToolImage(shown), text, barCustom_);
        tool->setObjectName(named("HostTool", key));
        tool->setToolTip(text);
        tool->setStatusTip(text);
        barCustom_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        barCustom_->addAction(tool);
        if (QWidget* button = barCustom_->widgetForAction(tool)) {
            button->setObjectName(named("HostTool", key));
            button->setMinimumHeight(kToolHeight);
        }
        connect(tool, &QAction::triggered, this,
                [this, tool, fromMenu] { hostItemClicked(tool, hostToolItems_, fromMenu); });
        hostToolItems_.push_back({key, tool, fromMenu});
    }
    barCustom_->setVisible(true);
}

void TfrmMain::hostItemClicked(QAction* item, const std::vector<HostItem>& items, bool menuEvent) {
    ControlEvents* e = listener();
    if (!e) return;
    for (const HostItem& h : items) {
        if (h.action != item) continue;
        const int id = hostNumber(h.id).value_or(-1);
        const std::u16string caption = item->text().toStdU16String();
        if (menuEvent)
            e->OnMenuClick(id, caption);
        else
            e->OnToolsClick(id, caption);
        return;
    }
}

void TfrmMain::EnableUserMenus(std::u16string_view list, bool enabled) {
    for (const std::u16string& id : splitDelimitedList(list, u';')) {
        if (const HostItem* item = findHostItem(hostMenuItems_, id))
            item->action->setEnabled(enabled);
        if (const HostItem* tool = findHostItem(hostToolItems_, id); tool && tool->fromMenu)
            tool->action->setEnabled(enabled);
    }
}

void TfrmMain::EnableUserTools(std::u16string_view list, bool enabled) {
    for (const std::u16string& id : splitDelimitedList(list, u';'))
        if (const HostItem* tool = findHostItem(hostToolItems_, id))
            tool->action->setEnabled(enabled);
}

QColor TfrmMain::SideColor() const {
    return tabSides_->palette().color(tabSides_->backgroundRole());
}

// ---- Full size -------------------------------------------------------------

void TfrmMain::fullSizeStep(const char16_t* caption) {
    if (ControlEvents* e = listener()) e->OnMenuClick(-1, caption);
}

void TfrmMain::SetFullSize(bool on) {
    if (on == (fullSizeForm_ != nullptr)) return;
    if (on)
        enterFullSize();
    else
        leaveFullSize();
}

void TfrmMain::enterFullSize() {
    fullSizeStep(kFullSizeBegin);
    savedParent_ = parentWidget();
    savedFlags_ = windowFlags();
    savedHidden_ = isHidden();
    savedIndex_ = -1;
    savedStretch_ = 0;
    if (auto* box = savedParent_ ? qobject_cast<QBoxLayout*>(savedParent_->layout()) : nullptr) {
        savedIndex_ = box->indexOf(this);
        if (savedIndex_ >= 0) savedStretch_ = box->stretch(savedIndex_);
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();

    // Goes when full size ends, or with the window (below).
    auto* form = new QWidget(nullptr, Qt::Window);
    form->setObjectName("frmFullSize");
    form->setWindowTitle(windowTitle());
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setParent(form);
    column->addWidget(this);
    show();
    // Closing the full-size window hands the window back instead, once the
    // close is over (the window that is closing must not go inside its own
    // event).
    new EventHook(form, [this](QEvent* event) {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        QMetaObject::invokeMethod(this, [this] { SetFullSize(false); }, Qt::QueuedConnection);
        return true;
    });
    // The form goes with the window, and the window with the widget it came
    // from: a host that lets its widget go while the window is in full size
    // lets the window go as well.
    connect(this, &QObject::destroyed, form, &QObject::deleteLater);
    if (savedParent_) connect(savedParent_, &QObject::destroyed, form, [form] { delete form; });
    fullSizeForm_ = form;
    if (screen) form->setGeometry(screen->geometry());
    form->showMaximized();

    QAction* a = actions_->action(CommandId::FullSize);
    a->setChecked(true);
    a->setText(QString::fromStdU16String(ResGetText(kTextFullSizeBack)));
    fullSizeStep(kFullSizeDone);
}

void TfrmMain::leaveFullSize() {
    fullSizeStep(kSmallSizeBegin);
    QWidget* form = fullSizeForm_;
    fullSizeForm_ = nullptr;
    QWidget* home = savedParent_;
    setParent(home, savedFlags_);
    auto* box = home ? qobject_cast<QBoxLayout*>(home->layout()) : nullptr;
    if (box && savedIndex_ >= 0)
        box->insertWidget(std::min(savedIndex_, box->count()), this, savedStretch_);
    else if (home && home->layout())
        home->layout()->addWidget(this);
    if (!savedHidden_) show();
    // Later: the close of that window, or a click inside it, may be what
    // asked for this.
    form->hide();
    form->deleteLater();
    savedParent_ = nullptr;
    fullSizeStep(kSmallSizeDone);
    QAction* a = actions_->action(CommandId::FullSize);
    a->setChecked(false);
    a->setText(QString::fromStdU16String(ResGetText(kTextFullSize)));
}

}  // namespace quillon
