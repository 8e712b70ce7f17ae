#include "ui/window/fMainWnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/net/CDBpacket.h"
#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/Catalog.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "ui/actions/ActionIcons.h"
#include "ui/canvas/PaintTimer.h"
#include "ui/canvas/uCanvas.h"
#include "ui/dialogs/QtSealPresenter.h"
#include "ui/dialogs/QtUiSeam.h"
#include "ui/dialogs/ToolkitLanguage.h"
#include "ui/dialogs/fAboutWnd.h"
#include "ui/dialogs/fSetupWnd.h"
#include "ui/panes/BookmarkTreeView.h"
#include "ui/pen/QtSealKit.h"
#include "ui/seam/SeamPasswordPrompt.h"
#include "ui/window/BarLayout.h"
#include "ui/window/EventHook.h"
#include "ui/window/SealPrinting.h"

namespace quillon {

namespace {

std::string format(const char* pattern, double a, double b, int c) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// The engine's password prompts in the language of the texts (UTF-8); any
// other prompt as it is.
std::string localPrompt(const char* prompt) {
    if (!prompt) return {};
    if (std::strcmp(prompt, SecurityHandler::kPasswordPrompt) == 0)
        return ResWideToUtf8(ResGetText(TfrmMain::kTextPasswordPrompt));
    if (std::strcmp(prompt, SecurityHandler::kOwnerPasswordPrompt) == 0)
        return ResWideToUtf8(ResGetText(TfrmMain::kTextOwnerPasswordPrompt));
    return prompt;
}

// The side pane's width until the person or the host changes it, and where
// the width asked for is kept (also while the pane is closed).
constexpr int kSideWidth = 156;
constexpr const char* kSideWidthProperty = "sideWidth";

// Tells when the watched widget is shown or hidden within its parent.
void watchVisibility(QWidget* watched, std::function<void()> changed) {
    new EventHook(watched, [changed = std::move(changed)](QEvent* event) {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            changed();
        return false;
    });
}

// The side pane's splitter: its handle, disabled while the pane is closed,
// is not drawn then either (the style draws a disabled handle's grip too).
class SideHandle final : public QSplitterHandle {
  public:
    using QSplitterHandle::QSplitterHandle;

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (isEnabled()) QSplitterHandle::paintEvent(event);
    }
};

// Lays out a widget that has not been shown yet, and its children, top
// down, as showing it would: a hidden widget hears of its size only when it
// is shown, and the splitter and the inner layouts place their parts as
// they hear it.
void layOutHidden(QWidget* widget) {
    if (QLayout* layout = widget->layout()) layout->activate();
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resized);
    }
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) layOutHidden(w);
}

class SideSplitter final : public QSplitter {
  public:
    explicit SideSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}

  protected:
    QSplitterHandle* createHandle() override { return new SideHandle(orientation(), this); }
};

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName("frmMain");
    // The product's caption (and later the document's name): the control's
    // title bar shows it too.
    setWindowTitle(TfrmBasic::productCaption());
    // The widgets draw their texts through fontconfig as the engine does.
    shareFontconfigWithToolkit();
    actions_ = new MainActions(commands().rows(), this);
    for (QAction* a : actions_->actions()) MainActions::setHostState(a, MainActions::kHostEnabled);
    // The document this window shows, with its packet and seal object; the
    // seal object's handwriting component is the pen window of this window.
    SessionParts parts;
    parts.engine = startEngine();
    parts.viewFactory = DisplayModelSplash::factory();
    parts.sealKit = makeQtSealKit(this);
    session_ = std::make_unique<DocumentSession>(std::move(parts));
    session_->addObserver(this);
    session_->setView(this);
    sealPresenter_ = std::make_unique<QtSealPresenter>(this);
    session_->setSealPresenter(sealPresenter_.get());
    sealPrinting_ = std::make_unique<SealPrinting>(*this);
    session_->setSealPrintHost(sealPrinting_.get());
    // This window's documents ask for their passwords here, whatever other
    // windows of the process do. The progress of the opening that asks
    // closes first: it would stand over the box and there is no progress
    // while the person types.
    session_->setPasswordPrompt([this](const char* prompt) {
        if (QThread::currentThread() == thread()) closeProgress();
        return promptThroughSeam(localPrompt(prompt).c_str(), uiSeamOf(this));
    });
    session_->setClipboard(&clipboard_);
    tmrPaint_ = new PaintTimer([this] { RequestRepaint(false); }, this);
    // A page still blank on screen shows as soon as its bitmap is ready;
    // other repaints wait for the timer, which gathers them.
    tmrPaint_->setUrgent([this] { return waitingForBitmap(); });
    tmrPaint_->setObjectName("tmrPaint");
    messages_.setOwner(this);
    messages_.setOnStatus([this](const std::u16string& text) {
        if (ControlEvents* e = listener()) e->OnStatus(text);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBars();
    buildMenus();
    buildPageArea();
    buildPanes();
    buildStatusBar();
    column->addWidget(barMenus_);
    column->addWidget(dckTop_);
    column->addWidget(splitter_, 1);
    column->addWidget(pnlState_);
    connectActions();
    connectPanes();
    connectViewEdits();
    connectSealPlacement();
    connectServerErrorPage();
    // The seal bar only where the seal options allow one.
    const bool sealBar = session_->seals().options().AddinCommandBar != 0;
    actions_->action(CommandId::ShowSigns)->setChecked(sealBar);
    barSigns_->setVisible(sealBar);
    resize(1117, 690);

    UpdateActions();
    ApplyLanguage();
    // The engine reported a closed document before the window listened.
    documentClosed();
    // The keys a person presses first are the page area's (Home, End, the
    // page keys), not the zoom box's.
    canvas_->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::UseDesktopDialogs() {
    if (!desktopSeam_) desktopSeam_ = std::make_unique<QtUiSeam>(this);
    setUiSeamOf(this, desktopSeam_.get());
}

TfrmMain::~TfrmMain() {
    // The host hears nothing from a window that is going away, and it shows
    // no box: its own seam goes with it.
    destroying_ = true;
    setUiSeamOf(this, nullptr);
    // The Print key goes to the next control in line at once; the block's
    // thread has ended when this returns.
    printKeyBlock_.reset();
    closeProgress();
    // The canvas gives its view back, then the document state ends its
    // render thread: nothing asks for a repaint any more once the widgets go.
    delete fullCanvas_.data();
    delete canvas_;
    canvas_ = nullptr;
    // The session's seal object asks the presenter and the print host: the
    // session goes before them.
    session_->removeObserver(this);
    session_.reset();
    sealPresenter_.reset();
    sealPrinting_.reset();
}

QToolBar* TfrmMain::makeBar(const BarLayout& layout, QLineEdit** edit) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(layout.name);
    bar->setMovable(false);
    // Pictures alone, the captions being their tooltips: a bar is as wide in
    // every language, and the bars fit the window.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(ActionIcons::kSize, ActionIcons::kSize));
    for (const char* item : layout.items) {
        if (!layout.edit || std::strcmp(item, layout.edit) != 0) {
            bar->addAction(actions_->action(item));
            continue;
        }
        auto* e = new QLineEdit(bar);
        e->setObjectName(item);
        e->setFixedWidth(80);
        bar->addWidget(e);
        if (edit) *edit = e;
    }
    return bar;
}

void TfrmMain::buildBars() {
    barMenus_ = new QToolBar(this);
    barMenus_->setObjectName("barMenus");
    barMenus_->setMovable(false);
    barMenus_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const BarLayout::MenuButton& m : BarLayout::menuButtons()) {
        QAction* a = actions_->action(m.command);
        barMenus_->addAction(a);
        barMenus_->widgetForAction(a)->setObjectName(m.button);
    }
    dckTop_ = new QWidget(this);
    dckTop_->setObjectName("dckTop");
    auto* dock = new QHBoxLayout(dckTop_);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    barTools_ = makeBar(*BarLayout::find("barTools"), &edtZoom1_);
    barSigns_ = makeBar(*BarLayout::find("barSigns"));
    // The host's tool bar stays out of sight until the host adds a tool.
    barCustom_ = makeBar(*BarLayout::find("barCustom"));
    barCustom_->setVisible(false);
    dock->addWidget(barTools_);
    dock->addWidget(barSigns_);
    dock->addWidget(barCustom_);
    dock->addStretch(1);
}

QMenu* TfrmMain::makeMenu(const BarLayout& layout) {
    auto* menu = new QMenu(this);
    menu->setObjectName(layout.name);
    for (const char* item : layout.items) {
        if (*item == '\0')
            menu->addSeparator();
        else
            menu->addAction(actions_->action(item));
    }
    return menu;
}

void TfrmMain::buildMenus() {
    for (const BarLayout& layout : BarLayout::popupMenus()) makeMenu(layout);
}

void TfrmMain::buildPageArea() {
    pnlCanvas_ = new QWidget(this);
    pnlCanvas_->setObjectName("pnlCanvas");
    canvas_ = new TViewCanvas(session_->viewer(), &session_->state(), pnlCanvas_);
    canvas_->setObjectName("ViewCanvas");
    canvas_->setMessageWindow(this);
    // The canvas opens its menus itself with the right button up: the page
    // menu, or a seal's menu over a seal.
    canvas_->setContextMenuPolicy(Qt::PreventContextMenu);
    scrVScroll_ = new QScrollBar(Qt::Vertical, pnlCanvas_);
    scrVScroll_->setObjectName("scrVScroll");
    scrVScroll_->setFixedWidth(16);
    auto* pnlHScroll = new QWidget(pnlCanvas_);
    pnlHScroll->setObjectName("pnlHScroll");
    pnlHScroll->setFixedHeight(18);
    lblPageInfo_ = new QLabel(pnlHScroll);
    lblPageInfo_->setObjectName("lblPageInfo");
    lblPageInfo_->setFixedWidth(105);
    scrHScroll_ = new QScrollBar(Qt::Horizontal, pnlHScroll);
    scrHScroll_->setObjectName("scrHScroll");
    scrHScroll_->setRange(1, 1000);
    scrHScroll_->setPageStep(800);
    scrHScroll_->setSingleStep(10);
    auto* hRow = new QHBoxLayout(pnlHScroll);
    hRow->setContentsMargins(0, 0, 0, 0);
    hRow->setSpacing(0);
    hRow->addWidget(lblPageInfo_);
    hRow->addWidget(scrHScroll_, 1);
    auto* area = new QVBoxLayout(pnlCanvas_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(canvas_, 1);
    top->addWidget(scrVScroll_);
    area->addLayout(top, 1);
    area->addWidget(pnlHScroll);
    connect(scrHScroll_, &QScrollBar::valueChanged, this, [this](int v) { scrolled(0, v); });
    connect(scrVScroll_, &QScrollBar::valueChanged, this, [this](int v) { scrolled(1, v); });
    for (QScrollBar* bar : {scrHScroll_, scrVScroll_}) {
        new EventHook(bar, [this, bar](QEvent* event) {
            if (event->type() == QEvent::Leave) ScrollMouseLeave(bar);
            return false;
        });
    }
}

void TfrmMain::ScrollMouseLeave(QScrollBar* bar) {
    if (!bar || !bar->hasFocus()) return;
    bar->clearFocus();
    if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::buildPanes() {
    splitter_ = new SideSplitter(this);
    splitter_->setObjectName("splSides");
    splitter_->setChildrenCollapsible(false);
    auto* sides = new QWidget(splitter_);
    auto* row = new QHBoxLayout(sides);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tabSides_ = new QTabBar(sides);
    tabSides_->setObjectName("tabSides");
    tabSides_->setShape(QTabBar::RoundedWest);
    tabSides_->addTab(QString());
    tabSides_->addTab(QString());
    // The panes themselves are empty until the navigation panes fill them.
    pnlSides_ = new QWidget(sides);
    pnlSides_->setObjectName("pnlSides");
    // The splitter's handle widens it.
    pnlSides_->setMinimumWidth(kMinSideWidth);
    pnlSides_->setProperty(kSideWidthProperty, kSideWidth);
    auto* panes = new QVBoxLayout(pnlSides_);
    panes->setContentsMargins(0, 0, 0, 0);
    tvBookMark_ = new BookmarkTreeView(pnlSides_);
    tvBookMark_->setObjectName("tvBookMark");
    tvBookMark_->setHeaderHidden(true);
    // Each pane shows only while its tab is chosen.
    tvBookMark_->setVisible(false);
    tvDigital_ = new QTreeWidget(pnlSides_);
    tvDigital_->setObjectName("tvDigital");
    tvDigital_->setHeaderHidden(true);
    tvDigital_->setVisible(false);
    panes->addWidget(tvBookMark_);
    panes->addWidget(tvDigital_);
    pnlSides_->setVisible(false);
    row->addWidget(tabSides_, 0, Qt::AlignTop);
    row->addWidget(pnlSides_);
    splitter_->addWidget(sides);
    splitter_->addWidget(pnlCanvas_);
    splitter_->setStretchFactor(1, 1);
    // The pane opens as wide as it was; dragging the handle makes that
    // width the one it keeps.
    watchVisibility(pnlSides_, [this] { fitSides(); });
    watchVisibility(tabSides_, [this] { fitSides(); });
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int position) {
        if (pnlSides_->isHidden()) return;
        const int tabs = tabSides_->isHidden() ? 0 : tabSides_->sizeHint().width();
        pnlSides_->setProperty(kSideWidthProperty, std::max(kMinSideWidth, position - tabs));
    });
    fitSides();
}

void TfrmMain::buildStatusBar() {
    pnlState_ = new QWidget(this);
    pnlState_->setObjectName("pnlState");
    pnlState_->setFixedHeight(29);
    auto* barZoom = makeBar(*BarLayout::find("barZoom"), &edtZoom2_);
    barZoom->setParent(pnlState_);
    pnl1_ = new QWidget(pnlState_);
    pnl1_->setObjectName("pnl1");
    auto* barPageCtrl = makeBar(*BarLayout::find("barPageCtrl"), &edtPageNo_);
    barPageCtrl->setParent(pnl1_);
    auto* inner = new QHBoxLayout(pnl1_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(barPageCtrl);
    auto* barDisplayMode = makeBar(*BarLayout::find("barDisplayMode"));
    barDisplayMode->setParent(pnlState_);
    // barZoom at the left, pnl1 in the middle and the display modes at the
    // right, each as wide as its buttons: the outer columns share what is
    // left alike, which keeps pnl1 centred.
    auto* row = new QGridLayout(pnlState_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(barZoom, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(pnl1_, 0, 1, Qt::AlignCenter);
    row->addWidget(barDisplayMode, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    row->setColumnStretch(0, 1);
    row->setColumnStretch(2, 1);
}

void TfrmMain::connectActions() {
    for (const CommandRow<TfrmMain>& row : commands().rows()) {
        if (!row.run) continue;
        QAction* a = actions_->action(row.id);
        // The zoom, display-mode and tool commands (the radio groups) show
        // their state on the menu-bar button that fired them.
        const bool sync = row.radio != Radio::kNone;
        connect(a, &QAction::triggered, this, [this, a, run = row.run, sync] {
            run(*this, *a);
            if (sync) SyncToolButton(a);
        });
    }
}

QMenu* TfrmMain::popupMenu(const char* name) const {
    return findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
}

void TfrmMain::DoMainMenuPopup(QAction* action, QMenu* menu) {
    QWidget* button = barMenus_->widgetForAction(action);
    if (!button || !menu) return;
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TfrmMain::actSetupExecute() {
    // Cancel changes nothing; OK keeps the language and the print-screen box.
    bool blocked = printScreenBlocked_;
    if (!ShowSetupDialog(this, &blocked)) return;
    SetPrintScreenBlocked(blocked);
    ApplyLanguage();
}

void TfrmMain::actAboutSoftExecute() {
    ShowAbout();
}

void TfrmMain::ShowAbout() {
    TfrmAbout about(this);
    about.exec();
}

void TfrmMain::RunCommand(CommandId command) {
    actions_->action(command)->trigger();
}

std::u16string TfrmMain::CommandCaption(CommandId command) const {
    std::u16string caption = actions_->action(command)->text().toStdU16String();
    // A dialog the command opens is titled without the menu's ellipsis.
    if (caption.ends_with(u"...")) caption.resize(caption.size() - 3);
    return caption;
}

bool TfrmMain::IsOpen() const {
    return session_ && session_->isOpen();
}

bool TfrmMain::GetSaveStatus() const {
    return IsOpen() && session_->state().okToSave();
}

bool TfrmMain::GetPrintStatus() const {
    return IsOpen() && session_->state().okToPrint();
}

bool TfrmMain::GetCopyStatus() const {
    return IsOpen() && session_->state().okToCopy();
}

bool TfrmMain::HasUnsavedEdits() const {
    return session_ && session_->hasUnsavedEdits();
}

std::u16string TfrmMain::GetErrorString(int code) const {
    return ResGetText(code);
}

ActionContext TfrmMain::actionContext() const {
    ActionContext c;
    c.open = IsOpen();
    c.modCount = c.open && HasUnsavedEdits() ? session_->state().getModCount() : 0;
    c.saveRight = session_->host().SaveRight;
    c.printRight = session_->host().PrintRight;
    c.savePermission = GetSaveStatus();
    c.printPermission = GetPrintStatus();
    c.copyPermission = GetCopyStatus();
    c.searched = canvas_ && canvas_->hasSearched();
    // The seal commands need the key engine (and the barcode one the image
    // component) set up.
    if (!session_) return c;
    c.keyEngineReady = session_->seals().keySession().ready();
    c.imageReady = session_->seals().imageReady();
    c.handwritingReady = session_->seals().handwriterReady();
    c.handwritingPostil = session_->seals().handwriterPostil();
    c.handwritingStraddle = session_->seals().handwriterStraddle();
    c.handwritingRaycode = session_->seals().handwriterRaycode();
    // Each seal command shows as its option says; raycode pictures have no
    // source without a component that makes them, so that command stays
    // out of sight.
    const TSignature::Options& o = session_->seals().options();
    c.options = {{"BtnSignature", o.BtnSignature != 0},
                 {"BtnParamSet", o.BtnParamSet != 0},
                 {"BtnBarCode", o.BtnBarCode != 0},
                 {"BtnHandwrite", o.BtnHandwrite != 0},
                 {"BtnPostil", o.BtnPostil != 0},
                 {"BtnGroupVerify", o.BtnGroupVerify != 0},
                 {"BtnStraddle", o.BtnStraddle != 0},
                 {"BtnRaycode", o.BtnRaycode != 0 && c.handwritingRaycode},
                 {"MenuDocVerify", o.MenuDocVerify != 0},
                 {"MenuDoffSign", o.MenuDoffSign != 0},
                 {"MenuDeleteSign", o.MenuDeleteSign != 0},
                 {"MenuDigitalSign", o.MenuDigitalSign != 0},
                 {"MenuDigitalVerify", o.MenuDigitalVerify != 0},
                 {"MenuLookCertificate", o.MenuLookCertificate != 0}};
    return c;
}

void TfrmMain::SetPrintRight(bool on) {
    session_->host().PrintRight = on;
    UpdateActions();
}

void TfrmMain::SetSaveRight(bool on) {
    session_->host().SaveRight = on;
    UpdateActions();
}

void TfrmMain::UpdateActions() {
    actions_->UpdateActions(actionContext());
}

int TfrmMain::EnableTools(std::u16string_view list, int state) {
    return actions_->EnableTools(list, state, actionContext());
}

void TfrmMain::ApplyLanguage() {
    // The toolkit's own buttons and dialogs speak the texts' language too.
    useToolkitLanguage();
    actions_->ApplyLanguage();
    // Each menu-bar button opens its menu with Alt and the letter its
    // caption marks, as a menu bar does.
    for (const BarLayout::MenuButton& m : BarLayout::menuButtons()) {
        QAction* a = actions_->action(m.command);
        a->setShortcut(QKeySequence::mnemonic(a->text()));
    }
    showTitle();
    barTools_->setWindowTitle(QString::fromStdU16String(ResGetText(kTextBarTools)));
    barSigns_->setWindowTitle(QString::fromStdU16String(ResGetText(kTextBarSigns)));
    barCustom_->setWindowTitle(QString::fromStdU16String(ResGetText(kTextBarCustom)));
    tabSides_->setTabText(0, actions_->action(CommandId::ShowMarks)->text());
    tabSides_->setTabText(1, QString::fromStdU16String(ResGetText(kTextTabDigital)));
    session_->state().setDefaultUnreadablePageText(ResWideToUtf8(ResGetText(kTextUnreadablePage)));
    session_->state().setRenderFailedText(ResWideToUtf8(ResGetText(kTextPageDrawFailed)));
    if (fullSizeForm_)
        actions_->action(CommandId::FullSize)
            ->setText(QString::fromStdU16String(ResGetText(kTextFullSizeBack)));
}

void TfrmMain::SetShowTools(bool on) {
    QAction* a = actions_->action(CommandId::ShowTools);
    if (a->isChecked() == on) return;
    a->setChecked(on);
    barTools_->setVisible(on);
}

void TfrmMain::SetShowMenus(bool on) {
    QAction* a = actions_->action(CommandId::ShowMenus);
    if (a->isChecked() == on) return;
    a->setChecked(on);
    barMenus_->setVisible(on);
}

void TfrmMain::SetShowState(bool on) {
    QAction* a = actions_->action(CommandId::ShowState);
    if (a->isChecked() == on) return;
    a->setChecked(on);
    pnlState_->setVisible(on);
    FormResize();
}

void TfrmMain::SetShowSides(bool on) {
    QAction* a = actions_->action(CommandId::ShowSides);
    if (a->isChecked() == on) return;
    tabSidesChange(-1);
    a->setChecked(on);
    tabSides_->setVisible(on);
}

void TfrmMain::SetShowMarks(bool on) {
    if (!on) {
        tabSidesChange(-1);
        return;
    }
    SetShowSides(true);
    tabSides_->setCurrentIndex(0);
    tabSidesChange(0);
    // The tab the host opened is the one shown: a click on it closes it.
    sideTabTag_ = 0;
}

void TfrmMain::SetShowSigns(bool on) {
    QAction* a = actions_->action(CommandId::ShowSigns);
    if (a->isChecked() == on) return;
    // The host shows the seal bar only where the seal options allow one.
    const bool shown = on && session_->seals().options().AddinCommandBar != 0;
    a->setChecked(shown);
    barSigns_->setVisible(shown);
}

bool TfrmMain::ShowTools() const {
    return !barTools_->isHidden();
}
bool TfrmMain::ShowMenus() const {
    return !barMenus_->isHidden();
}
bool TfrmMain::ShowState() const {
    return !pnlState_->isHidden();
}
bool TfrmMain::ShowSides() const {
    return !tabSides_->isHidden();
}
bool TfrmMain::ShowMarks() const {
    return !pnlSides_->isHidden() && !tvBookMark_->isHidden();
}
bool TfrmMain::ShowSigns() const {
    return !barSigns_->isHidden();
}

void TfrmMain::SetSideWidth(int width) {
    if (width <= 9)
        width = kMinSideWidth;
    else
        width = std::min(width, this->width() / 2);
    pnlSides_->setProperty(kSideWidthProperty, width);
    fitSides();
}

int TfrmMain::SideWidth() const {
    return pnlSides_->property(kSideWidthProperty).toInt();
}

void TfrmMain::fitSides() {
    if (!splitter_ || !pnlSides_ || !tabSides_) return;
    QWidget* sides = splitter_->widget(0);
    const int tabs = tabSides_->isHidden() ? 0 : tabSides_->sizeHint().width();
    const int total = std::max(splitter_->width(), width());
    // A closed pane leaves the tabs alone: the handle cannot widen them.
    const bool open = !pnlSides_->isHidden();
    const int first = open ? tabs + SideWidth() : tabs;
    sides->setMaximumWidth(open ? QWIDGETSIZE_MAX : tabs);
    if (QSplitterHandle* handle = splitter_->handle(1)) handle->setEnabled(open);
    splitter_->setSizes({first, std::max(0, total - first)});
}

void TfrmMain::showTitle() {
    // The document's name first: desktops list windows by their titles.
    const std::u16string path = GetLocalFileName();
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const QString product = TfrmBasic::productCaption();
    setWindowTitle(
        name.empty() ? product : QString::fromStdU16String(name) + QStringLiteral(" - ") + product);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize() {
    // The status bar's layout places its bars, and the splitter gives what a
    // resize adds or takes to the page area: the side pane keeps its width.
}

std::string TfrmMain::pageText() const {
    return edtPageNo_ ? edtPageNo_->text().toStdString() : std::string();
}

std::string TfrmMain::zoomText() const {
    return edtZoom2_ ? edtZoom2_->text().toStdString() : std::string();
}

std::string TfrmMain::pageInfoText() const {
    return lblPageInfo_ ? lblPageInfo_->text().toStdString() : std::string();
}

void TfrmMain::setZoomTexts(const QString& text, bool enabled) {
    for (QLineEdit* e : {edtZoom1_, edtZoom2_}) {
        e->setText(text);
        e->setEnabled(enabled);
    }
}

void TfrmMain::viewPageChanged(int currentPage, int pageCount) {
    if (!edtPageNo_ || !canvas_) return;
    edtPageNo_->setText(QStringLiteral("%1/%2").arg(currentPage).arg(pageCount));
    auto tag = [this](CommandId command, bool on) {
        MainActions::setHostState(actions_->action(command),
                                  on ? MainActions::kHostEnabled : MainActions::kHostDisabled);
    };
    tag(CommandId::PageFirst, currentPage != 1);
    tag(CommandId::PageBack, currentPage != 1);
    tag(CommandId::PageNext, currentPage != pageCount);
    tag(CommandId::PageLast, currentPage != pageCount);
    for (CommandId mode :
         {CommandId::DisplayMode2, CommandId::DisplayMode3, CommandId::DisplayMode4})
        tag(mode, pageCount != 1);
    UpdateActions();
    const int width = canvas_->getPageSize(currentPage, 0);
    const int height = canvas_->getPageSize(currentPage, 1);
    const int rotation = canvas_->getPageSize(currentPage, 2);
    if (width > 0 && height > 0) {
        const int shown = ((canvas_->get_Rotation() + rotation) % 360 + 360) % 360;
        lblPageInfo_->setText(
            QString::fromStdString(format("%.2f X %.2f %d'", width / 72.0, height / 72.0, shown)));
    }
    if (ControlEvents* e = listener()) e->OnPageNoChange(currentPage);
    // A page turn shows the pages already drawn at once, as a scroll does;
    // the deferred repaint the view asked for stays for the pages still
    // being drawn.
    RequestRepaint(false);
}

void TfrmMain::viewZoomChanged(double zoom) {
    if (!canvas_ || !edtZoom2_) return;
    setZoomTexts(QString::asprintf("%.2f%%", canvas_->get_ZoomValue() - 30), IsOpen());
    const double requested = canvas_->get_ZoomVirtual();
    actions_->action(CommandId::Zoom100)->setChecked(requested == 130);
    actions_->action(CommandId::ZoomPage)->setChecked(requested == -1);
    actions_->action(CommandId::ZoomWidth)->setChecked(requested == -2);
    MainActions::setHostState(actions_->action(CommandId::ZoomOut),
                              zoom > 60 ? MainActions::kHostEnabled : MainActions::kHostDisabled);
    MainActions::setHostState(actions_->action(CommandId::ZoomIn),
                              zoom < 888 ? MainActions::kHostEnabled : MainActions::kHostDisabled);
    UpdateActions();
}

void TfrmMain::viewDisplayModeChanged(int displayMode) {
    static constexpr CommandId kModes[] = {CommandId::DisplayMode1, CommandId::DisplayMode2,
                                           CommandId::DisplayMode3, CommandId::DisplayMode4};
    if (displayMode < 1 || displayMode > 4) return;
    actions_->action(kModes[displayMode - 1])->setChecked(true);
}

void TfrmMain::RequestRepaint(bool deferred) {
    // Only the user-interface thread touches the canvas; a request from any
    // other thread goes through the paint timer.
    if (!tmrPaint_ || !canvas_) return;
    if (deferred || QThread::currentThread() != thread()) {
        tmrPaint_->request();
        return;
    }
    if (fullCanvas_) fullCanvas_->update();
    canvas_->update();
}

bool TfrmMain::waitingForBitmap() const {
    const DisplayModelSplash* main = canvas_ ? canvas_->sdm() : nullptr;
    const DisplayModelSplash* full = fullCanvas_ ? fullCanvas_->sdm() : nullptr;
    return (main && main->isWaitingForBitmap()) || (full && full->isWaitingForBitmap());
}

QScrollBar* TfrmMain::barOf(int bar) const {
    return bar == 1 ? scrVScroll_ : scrHScroll_;
}

int TfrmMain::setScrollRange(const ScrollInfo* info, int bar) {
    if (!info || !scrHScroll_ || !scrVScroll_) return 0;
    QScrollBar* s = barOf(bar);
    // Setting the bar from the view must not move the view again.
    const QSignalBlocker quiet(s);
    if (info->mask & ScrollInfo::kRange) s->setRange(info->min, info->max);
    if ((info->mask & ScrollInfo::kPage) && s->maximum() >= static_cast<int>(info->page)) {
        const int page = static_cast<int>(info->page);
        // The bar's maximum is the last position, not the end of the range.
        s->setMaximum(std::max(s->minimum(), s->maximum() - page + 1));
        s->setPageStep(page);
        s->setSingleStep(page / 10 + 1);
    }
    if (info->mask & ScrollInfo::kPos) s->setValue(info->pos);
    return 0;
}

int TfrmMain::getScrollRange(ScrollInfo* info, int bar) {
    if (!info || !scrHScroll_ || !scrVScroll_) return 0;
    const QScrollBar* s = barOf(bar);
    info->min = s->minimum();
    info->max = s->maximum() + s->pageStep() - 1;
    info->page = static_cast<unsigned>(s->pageStep());
    info->pos = s->value();
    info->trackPos = s->sliderPosition();
    return 1;
}

void TfrmMain::scrolled(int bar, int value) {
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    if (!m) return;
    if (bar == 1)
        m->scrollYTo(value);
    else
        m->scrollXTo(value);
}

void TfrmMain::documentOpened(const std::u16string&) {
    if (!canvas_) return;
    // A window may open its document before it is first shown (the viewer
    // does, so that the first page renders while the window shows itself).
    // Laying it out costs about as much as showing it, so it is laid out
    // first only where the zoom follows the page area's size (the fitting
    // zooms): at a zoom of its own the first page's bitmap is the same at
    // any size, and the view takes the area's size as the window shows.
    if (!isVisible() && canvas_->get_ZoomVirtual() < 0) layOutHidden(this);
    canvas_->initView();
    if (fullCanvas_) fullCanvas_->initView();
    setZoomTexts(edtZoom2_->text(), true);
    scrHScroll_->setEnabled(true);
    scrVScroll_->setEnabled(true);
    if (DisplayModelSplash* m = canvas_->sdm(); m && m->getPageCount() == 1)
        canvas_->set_DisplayMode(DisplayModel::kSinglePage);
    FormResize();
    if (DisplayModelSplash* m = canvas_->sdm())
        viewPageChanged(m->getCurrentPageNo(), m->getPageCount());
    viewZoomChanged(canvas_->get_ZoomValue());
    UpdateActions();
    RequestRepaint(false);
    FillBookmarkTree();
    FillSignatureTree(session_->document());
    showTitle();
    ShowMessage(kTextOpened, false, false);
    if (ControlEvents* e = listener()) e->OnOpen();
}

void TfrmMain::documentClosed() {
    // The engine reports once while the window is being made and once more
    // while it goes.
    if (!edtPageNo_ || !canvas_) return;
    canvas_->freeView();
    setZoomTexts(edtZoom2_->text(), false);
    edtPageNo_->clear();
    scrHScroll_->setEnabled(false);
    scrVScroll_->setEnabled(false);
    lblPageInfo_->clear();
    UpdateActions();
    RequestRepaint(false);
    tvBookMark_->clear();
    // The document is going: its name leaves the title.
    setWindowTitle(TfrmBasic::productCaption());
    if (ControlEvents* e = listener()) e->OnClose();
    tvDigital_->clear();
}

void TfrmMain::engineErrorReported(int errorCode) {
    static const struct {
        int code;
        int text;
    } kTexts[] = {
        {PDFDoc::errNone, 171},      {PDFDoc::errOpenFile, 172}, {PDFDoc::errCatalog, 173},
        {PDFDoc::errDamaged, 174},   {PDFDoc::errPassword, 175}, {PDFDoc::errReadOnly, 176},
        {PDFDoc::errEmptyFile, 202}, {PDFDoc::errTempCopy, 203},
    };
    // A code without a text of its own still tells the person that the
    // operation failed.
    int text = kTextGeneralError;
    for (const auto& k : kTexts)
        if (k.code == errorCode) text = k.text;
    messages_.ShowMessage(text, true, false);
}

void TfrmMain::ShowEngineError(int errorCode) {
    engineErrorReported(errorCode);
}

int TfrmMain::ShowMessage(int textId, bool show, bool force) {
    return messages_.ShowMessage(textId, show, force);
}

void TfrmMain::statusReported(int textId, bool show, bool force) {
    messages_.ShowMessage(textId, show, force);
}

void TfrmMain::documentChanged(bool) {
    // An edit, a save or a new name: the commands and the title follow.
    UpdateActions();
    if (IsOpen()) showTitle();
}

void TfrmMain::sealAdded(int index) {
    if (ControlEvents* e = listener()) e->OnAddSignature(index);
}

void TfrmMain::sealDeleted(int index) {
    if (ControlEvents* e = listener()) e->OnDelSignature(index);
}

void TfrmMain::sealChanged(int index, bool valid) {
    if (ControlEvents* e = listener()) e->OnModSignature(index, valid);
}

void TfrmMain::repaintRequested(bool deferred) {
    RequestRepaint(deferred);
}

double TfrmMain::viewZoomFactor() {
    return GetZoomFactor();
}

void TfrmMain::BeginBusy() {
    session_->viewer()->BeginBusy();
}

void TfrmMain::EndBusy() {
    session_->viewer()->EndBusy();
}

double TfrmMain::GetZoomFactor() {
    if (!canvas_) return 1.0;
    // The zoom the pages are drawn at, also when the view fits the page or
    // its width: the seal pictures are scaled by it.
    return (canvas_->get_ZoomValue() - 30) * 0.01;
}

}  // namespace quillon
