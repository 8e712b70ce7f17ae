// The view commands of the main window: zoom, display mode, paging,
// rotation, the mouse tools, search, scrolling by screens, locking the view,
// full screen, and the view-state text.

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <charconv>
#include <cmath>
#include <map>

#include "document/DisplayModel.h"
#include "document/DisplayModelSplash.h"
#include "ui/canvas/uCanvas.h"
#include "ui/window/EventHook.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// How long Esc waits before it leaves full screen: the key's own events end
// first on the form that is about to go.
constexpr int kLeaveFullScreenDelayMs = 100;
// Scrolling by a screen leaves this many pixels of the screen before in view.
constexpr int kScreenOverlap = 10;
// A page number typed with more digits than this is no page.
constexpr int kMaxPageDigits = 9;

bool zoomInRange(double z) {
    return (z >= DisplayModel::kZoomFitWidth && z < 0) ||
           (z >= DisplayModel::kMinZoom && z <= DisplayModel::kMaxZoom);
}

// The view-state text's values by name, read in the C locale: the first
// line with a name holds its value.
class StateText {
  public:
    explicit StateText(std::u16string_view text) {
        size_t at = 0;
        while (at <= text.size()) {
            size_t end = text.find_first_of(u"\r\n", at);
            if (end == std::u16string_view::npos) end = text.size();
            const std::u16string_view line = text.substr(at, end - at);
            const size_t eq = line.find(u'=');
            if (eq != std::u16string_view::npos)
                values_.emplace(std::u16string(line.substr(0, eq)),
                                std::u16string(line.substr(eq + 1)));
            at = end + 1;
        }
    }
    const std::u16string* find(const char16_t* name) const {
        auto it = values_.find(name);
        return it == values_.end() ? nullptr : &it->second;
    }
    bool integer(const char16_t* name, int* out) const {
        std::string ascii;
        return asciiOf(name, &ascii) &&
               whole(std::from_chars(ascii.data(), ascii.data() + ascii.size(), *out), ascii);
    }
    bool real(const char16_t* name, double* out) const {
        std::string ascii;
        return asciiOf(name, &ascii) &&
               whole(std::from_chars(ascii.data(), ascii.data() + ascii.size(), *out,
                                     std::chars_format::fixed),
                     ascii) &&
               std::isfinite(*out);
    }

  private:
    bool asciiOf(const char16_t* name, std::string* out) const {
        const std::u16string* v = find(name);
        if (!v || v->empty()) return false;
        for (char16_t c : *v) {
            if (c > 0x7F) return false;
            out->push_back(static_cast<char>(c));
        }
        return true;
    }
    static bool whole(std::from_chars_result r, const std::string& s) {
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    }

    std::map<std::u16string, std::u16string> values_;
};

void appendLine(std::u16string* out, const char* name, const std::string& value) {
    for (const char* c = name; *c; ++c) out->push_back(static_cast<char16_t>(*c));
    out->push_back(u'=');
    for (char c : value) out->push_back(static_cast<char16_t>(c));
    out->append(u"\r\n");
}

std::string fixed6(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    return std::string(text, r.ptr);
}

}  // namespace

void TfrmMain::connectViewEdits() {
    for (QLineEdit* edit : {edtZoom1_, edtZoom2_})
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { zoomAccepted(edit); });
    connect(edtPageNo_, &QLineEdit::returnPressed, this, [this] { pageNoAccepted(); });
}

void TfrmMain::connectSealPlacement() {
    // What waited goes into the open document through the seal object,
    // unless the host or a test puts a placer of its own in the seam.
    PlaceSealSeam = [this](int kind, int page, double x, double y) {
        return placePending(kind, page, x, y);
    };
    hookSeals(canvas_);
}

void TfrmMain::hookSeals(TViewCanvas* canvas) {
    // Every canvas of the document (full screen on a second screen has one
    // of its own) places seals, offers a seal's menu and scales a waiting
    // seal as the window's does.
    canvas->setSealPlacer([this](int kind, int page, double x, double y) {
        return PlaceSealSeam ? PlaceSealSeam(kind, page, x, y) : 0;
    });
    canvas->setPageMenu(popupMenu("pmPage"));
    canvas->setMenuRunner(
        [this](TViewCanvas* from, QMenu* menu, const QPoint& at) { TrackPopup(from, menu, at); });
    canvas->setMenuBuilder(
        [this](DisplayModelSplash* model, QMenu* menu) { return BuildSealMenu(model, menu); });
    canvas->setWheelHook([this](int steps) { return WheelSealScale(steps); });
    canvas->onPlacementEnded = [this](bool placed) {
        // The seal commands' buttons stay down while their placement waits.
        for (CommandId id : {CommandId::Signature, CommandId::SignBarcode, CommandId::SignWrite,
                             CommandId::SignStraddle})
            actions_->action(id)->setChecked(false);
        if (placed) actions_->action(CommandId::SignRaycode)->setChecked(false);
    };
}

// ---- Zoom, rotation, display mode, pages ------------------------------------

int TfrmMain::GetPageCount() const {
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    return m ? m->getPageCount() : 0;
}

int TfrmMain::GetCurPage() const {
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    return m ? m->getCurrentPageNo() : 0;
}

void TfrmMain::GotoPage(int page) {
    if (DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr) m->goToPage(page, 0, 0);
}

double TfrmMain::GetZoom() {
    return canvas_ ? canvas_->get_ZoomValue() : 0;
}

double TfrmMain::GetRequestedZoom() {
    return canvas_ ? canvas_->get_ZoomVirtual() : 0;
}

void TfrmMain::SetZoom(double zoom) {
    if (canvas_) canvas_->set_ZoomValue(zoom);
}

int TfrmMain::GetRotation() {
    return canvas_ ? canvas_->get_Rotation() : 0;
}

void TfrmMain::SetRotation(int degrees) {
    // Within one turn before the canvas rounds it to a quarter: a left turn
    // from 0 is 270.
    if (canvas_) canvas_->set_Rotation((degrees % 360 + 360) % 360);
}

int TfrmMain::GetDisplayMode() {
    return canvas_ ? canvas_->get_DisplayMode() : 0;
}

void TfrmMain::SetDisplayMode(int mode) {
    if (canvas_) canvas_->set_DisplayMode(mode);
}

int TfrmMain::GetPageSize(int page, int kind) {
    return canvas_ ? canvas_->getPageSize(page, kind) : -1;
}

void TfrmMain::zoomAccepted(QLineEdit* edit) {
    QString typed = edit->text().trimmed();
    if (typed.endsWith(u'%')) typed.chop(1);
    // The point is always a decimal separator; the desktop's own one too.
    bool ok = false;
    double percent = QLocale::c().toDouble(typed, &ok);
    if (!ok) percent = QLocale::system().toDouble(typed, &ok);
    if (ok && std::isfinite(percent) && canvas_ && IsOpen() &&
        canvas_->get_ZoomValue() != percent + 30)
        SetZoom(percent + 30);
    // The edit shows the zoom, never what was typed.
    if (canvas_) setZoomTexts(QString::asprintf("%.2f%%", canvas_->get_ZoomValue() - 30), IsOpen());
}

void TfrmMain::pageNoAccepted() {
    const QString typed = edtPageNo_->text();
    int page = 0, digits = 0;
    for (QChar c : typed) {
        if (c < u'0' || c > u'9' || ++digits > kMaxPageDigits) break;
        page = page * 10 + (c.unicode() - u'0');
    }
    if (digits <= kMaxPageDigits && page != 0 && page != GetCurPage()) GotoPage(page);
    // The edit shows the page, never what was typed.
    if (IsOpen())
        edtPageNo_->setText(QStringLiteral("%1/%2").arg(GetCurPage()).arg(GetPageCount()));
    else
        edtPageNo_->clear();
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    if (turnPageByKey(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool TfrmMain::turnPageByKey(int key) {
    CommandId command{};
    switch (key) {
        case Qt::Key_PageUp:
            command = CommandId::PageBack;
            break;
        case Qt::Key_PageDown:
            command = CommandId::PageNext;
            break;
        case Qt::Key_End:
            command = CommandId::PageLast;
            break;
        case Qt::Key_Home:
            command = CommandId::PageFirst;
            break;
        default:
            return false;
    }
    QAction* a = actions_->action(command);
    if (a->isEnabled()) a->trigger();
    return true;
}

// ---- Tools and search -------------------------------------------------------

void TfrmMain::setTool(int mode, CommandId command) {
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    if (!m) return;
    m->setToolMode(mode);
    actions_->action(command)->setChecked(true);
    m->setSelectionShown(false);
    RequestRepaint(false);
}

int TfrmMain::GetCursorState(int fallback) const {
    if (actions_->action(CommandId::Dragging)->isChecked()) return 0;
    if (actions_->action(CommandId::SelText)->isChecked()) return 1;
    if (actions_->action(CommandId::SnapShot)->isChecked()) return 2;
    return fallback;
}

void TfrmMain::SetCursorState(int state) {
    const CommandId tool = state == 1   ? CommandId::SelText
                           : state == 2 ? CommandId::SnapShot
                                        : CommandId::Dragging;
    actions_->action(tool)->trigger();
}

void TfrmMain::findNext() {
    if (!canvas_ || !canvas_->hasSearched()) return;
    if (canvas_->findDown())
        canvas_->SearchNext();
    else
        canvas_->SearchPrev();
}

// ---- Screens and lock -------------------------------------------------------

bool TfrmMain::scrollScreen(int direction) {
    // During full screen on several screens the person reads the second
    // canvas.
    TViewCanvas* c = fullCanvas_ ? fullCanvas_.data() : canvas_;
    DisplayModelSplash* m = c ? c->sdm() : nullptr;
    if (!m) return false;
    const int amount = static_cast<int>(m->getDrawArea().height) - kScreenOverlap;
    m->scrollYBy(direction * amount, true);
    return true;
}

bool TfrmMain::NextScreen() {
    return scrollScreen(1);
}

bool TfrmMain::PreviousScreen() {
    return scrollScreen(-1);
}

bool TfrmMain::LockScreen() {
    if (fullCanvas_) fullCanvas_->setLockScreen(true);
    if (canvas_) canvas_->setLockScreen(true);
    splitter_->widget(0)->setVisible(false);
    dckTop_->setVisible(false);
    pnlState_->setVisible(false);
    findChild<QWidget*>("pnlHScroll")->setVisible(false);
    scrVScroll_->setVisible(false);
    return true;
}

bool TfrmMain::UnlockScreen() {
    if (canvas_) canvas_->setLockScreen(false);
    if (fullCanvas_) fullCanvas_->setLockScreen(false);
    // The side tabs themselves follow actShowSides.
    splitter_->widget(0)->setVisible(true);
    pnlState_->setVisible(actions_->action(CommandId::ShowState)->isChecked());
    dckTop_->setVisible(true);
    findChild<QWidget*>("pnlHScroll")->setVisible(true);
    scrVScroll_->setVisible(true);
    FormResize();
    return true;
}

// ---- Full screen ------------------------------------------------------------

QWidget* TfrmMain::fullScreenFormMade() {
    if (fullScreenForm_) return fullScreenForm_;
    auto* form = new QWidget(this, Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    form->setObjectName("frmFullScreen");
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Esc leaves full screen once the key is done with: the form may go.
    // The page keys turn pages as they do in the window. Closed by the
    // window manager, the form leaves full screen as Esc does, so that the
    // page canvas comes back to the window and the state says so; until
    // then it stays.
    new EventHook(form, [this](QEvent* event) {
        if (event->type() == QEvent::Close) {
            if (!GetFullScreen()) return false;
            event->ignore();
            ToggleFullScreenLater();
            return true;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Escape) return turnPageByKey(key);
        if (GetFullScreen()) ToggleFullScreenLater();
        return true;
    });
    fullScreenForm_ = form;
    return form;
}

void TfrmMain::ToggleFullScreenLater() {
    QTimer::singleShot(kLeaveFullScreenDelayMs, this, [this] {
        if (GetFullScreen()) actions_->action(CommandId::FullScreen)->trigger();
    });
}

bool TfrmMain::GetFullScreen() const {
    return actions_->action(CommandId::FullScreen)->isChecked();
}

void TfrmMain::ToggleFullScreen() {
    QAction* a = actions_->action(CommandId::FullScreen);
    if (!canvas_) {
        a->setChecked(false);
        return;
    }
    const bool enter = !(fullScreenForm_ && fullScreenForm_->isVisible());
    a->setChecked(enter);
    if (enter)
        enterFullScreen();
    else
        leaveFullScreen();
}

void TfrmMain::enterFullScreen() {
    QWidget* form = fullScreenFormMade();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() >= 2) {
        // The last screen shows a second view; this window stays usable.
        QScreen* screen = screens.last();
        fullCanvas_ = new TViewCanvas(*canvas_, form);
        fullCanvas_->setObjectName("ViewCanvasFull");
        fullCanvas_->setMessageWindow(form);
        hookSeals(fullCanvas_);
        form->layout()->addWidget(fullCanvas_);
        form->setGeometry(screen->geometry());
        form->setWindowModality(Qt::NonModal);
        form->show();
        if (QWindow* w = form->windowHandle()) w->setScreen(screen);
        form->showFullScreen();
        fullCanvas_->set_DisplayMode(DisplayModel::kContinuous);
        if (IsOpen()) fullCanvas_->initView();
        return;
    }
    // One screen: the main canvas moves onto the form, and the window takes
    // no input until full screen ends.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    form->layout()->addWidget(canvas_);
    canvas_->setMessageWindow(form);
    if (screen) form->setGeometry(screen->geometry());
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    if (screen && form->windowHandle()) form->windowHandle()->setScreen(screen);
    form->showFullScreen();
    form->activateWindow();
    canvas_->setFocus();
    canvas_->set_DisplayMode(DisplayModel::kContinuous);
}

void TfrmMain::leaveFullScreen() {
    if (fullCanvas_) {
        delete fullCanvas_.data();
        fullCanvas_ = nullptr;
    } else if (canvas_ && canvas_->parentWidget() != pnlCanvas_) {
        // Back before the vertical scroll bar, where it was made.
        auto* top = static_cast<QBoxLayout*>(pnlCanvas_->layout()->itemAt(0)->layout());
        top->insertWidget(0, canvas_, 1);
        canvas_->setMessageWindow(this);
    }
    if (fullScreenForm_) fullScreenForm_->close();
    RequestRepaint(false);
}

// ---- The view-state text ----------------------------------------------------

std::u16string TfrmMain::GetCoordinate() {
    std::u16string out;
    if (!session_->host().RecordID.empty()) {
        out.append(u"RecordID=");
        out.append(session_->host().RecordID);
        out.append(u"\r\n");
    }
    appendLine(&out, "Rotation", std::to_string(GetRotation()));
    appendLine(&out, "ZoomValue", fixed6(GetZoom()));
    appendLine(&out, "CurrPageNo", std::to_string(GetCurPage()));
    appendLine(&out, "ShowMode", std::to_string(GetDisplayMode()));
    if (DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr) {
        int x = 0, y = 0;
        m->getPageScrollOffset(&x, &y);
        appendLine(&out, "X", std::to_string(x));
        appendLine(&out, "Y", std::to_string(y));
    }
    return out;
}

bool TfrmMain::SetCoordinate(std::u16string_view text) {
    const StateText state(text);
    int rotation = 0, page = 0, mode = 0, x = 0, y = 0;
    double zoom = 0;
    // Everything is checked before anything happens: a text that is refused
    // loads no document and moves no view.
    if (!state.integer(u"Rotation", &rotation) || !state.real(u"ZoomValue", &zoom) ||
        !state.integer(u"CurrPageNo", &page) || !state.integer(u"ShowMode", &mode) ||
        !state.integer(u"X", &x) || !state.integer(u"Y", &y))
        return false;
    if (!zoomInRange(zoom) || mode < DisplayModel::kSinglePage ||
        mode > DisplayModel::kContinuousFacing)
        return false;
    if (const std::u16string* record = state.find(u"RecordID");
        record && !record->empty() && *record != session_->host().RecordID) {
        session_->host().RecordID = *record;
        // What the exchange could not open it has reported itself; the view
        // state then applies to the document that stayed open.
        WebOpen();
    }
    SetRotation(rotation);
    SetZoom(zoom);
    SetDisplayMode(mode);
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    if (!m) return false;
    m->goToPage(page, y, x);
    return true;
}

}  // namespace quillon
