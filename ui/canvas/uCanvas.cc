/*
 * Paints one display model of the open document into a widget and turns mouse, wheel and focus
 * events into calls on that model. The model pointer is re-checked through sdm against the
 * WindowInfo's view list before it is used, so the handlers do nothing once the view is gone.
 * Zoom, rotation and display mode are cached in fields and refreshed from the model when one
 * exists, so they carry over to the next initView. Search state lasts across SearchText,
 * SearchNext and SearchPrev, and a waiting seal or postil placement takes left and right clicks
 * until a click on a page ends it.
 */
#include "ui/canvas/uCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <tuple>

#include "core/pdf/TPDFViewer.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "platform/gfx/PictureContext.h"

namespace quillon {

namespace {

// Scroll pixels per wheel line.
constexpr int kWheelLinePixels = 16;

// Lets the window work for ms milliseconds.
void pumpEvents(int ms) {
    // A nested event loop that a single-shot timer quits, so paint events, queued callbacks and
    // input keep being handled while the caller waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// kCursorDefault and every id not listed here, kCursorSeal included, fall to the arrow, which is
// why updateCursor sets the seal cursor separately.
Qt::CursorShape shapeOf(int cursor) {
    switch (cursor) {
        case TViewCanvas::kCursorDrag:
            return Qt::OpenHandCursor;
        case TViewCanvas::kCursorDragging:
            return Qt::ClosedHandCursor;
        case TViewCanvas::kCursorLink:
            return Qt::PointingHandCursor;
        case TViewCanvas::kCursorCross:
            return Qt::CrossCursor;
        case TViewCanvas::kCursorIBeam:
            return Qt::IBeamCursor;
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace

TViewCanvas::TViewCanvas(TPDFViewer* owner, WindowInfo* win, QWidget* parent)
    : QWidget(parent), owner_(owner), win_(win) {
    setUp();
}

// Only the owner, the document state, the view settings and LockScreen are taken over; the view,
// search state, menus and hooks start empty, so the new canvas needs its own initView.
TViewCanvas::TViewCanvas(const TViewCanvas& other, QWidget* parent)
    : QWidget(parent),
      owner_(other.owner_),
      win_(other.win_),
      zoomVirtual_(other.zoomVirtual_),
      zoomReal_(other.zoomReal_),
      rotation_(other.rotation_),
      displayMode_(other.displayMode_),
      lockScreen_(other.lockScreen_) {
    setUp();
}

TViewCanvas::~TViewCanvas() {
    // Gives the view back through the WindowInfo; sdm skips the call when that view has already
    // been deleted.
    freeView();
}

void TViewCanvas::setUp() {
    // The whole area is painted from the view each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves with no button held, which the model needs for hover state and
    // cursor changes.
    setMouseTracking(true);
    // StrongFocus lets the canvas take keyboard focus by click and by tab, which enterEvent and
    // mousePressEvent rely on.
    setFocusPolicy(Qt::StrongFocus);
}

// ---- The view ---------------------------------------------------------------

void TViewCanvas::initView() {
    // An earlier view is freed first so the canvas never holds two; the size is clamped to 1 so
    // createView never gets 0 from a widget not yet laid out.
    freeView();
    if (!win_) return;
    DisplayModel* made = win_->createView(std::max(1, width()), std::max(1, height()), zoomVirtual_,
                                          rotation_, displayMode_);
    model_ = dynamic_cast<DisplayModelSplash*>(made);
    if (made && !model_) {
        // A view that cannot draw is of no use to a canvas.
        win_->freeView(made);
        return;
    }
    if (model_) {
        // The model asks for the cursor again through this handler; zoomReal_ is read back because
        // the model may settle on another zoom than the one asked for, as with a fit code.
        model_->setCursorUpdateHandler([this] { updateCursor(); });
        zoomReal_ = model_->getZoomReal();
    }
    // Runs even without a view, so the cursor falls back to the default.
    updateCursor();
    update();
}

void TViewCanvas::freeView() {
    // Going through sdm keeps a view the WindowInfo has already deleted from being freed twice;
    // model_ is cleared either way.
    if (DisplayModelSplash* m = sdm()) win_->freeView(m);
    model_ = nullptr;
}

DisplayModelSplash* TViewCanvas::sdm() const {
    // The WindowInfo deletes its views when the document closes; a view it
    // no longer lists is never reached through the pointer kept here.
    if (!model_ || !win_) return nullptr;
    // The kept pointer is only compared with the listed views, never dereferenced, until it is
    // found among them.
    for (int k = 0; k < win_->getViewCount(); ++k)
        if (win_->getView(k) == model_) return model_;
    return nullptr;
}

// ---- View settings ----------------------------------------------------------

double TViewCanvas::get_ZoomVirtual() {
    // Each getter refreshes its cached setting from the view when there is one and otherwise
    // returns the last value kept, so a setting made without a document applies at the next
    // initView.
    if (DisplayModelSplash* m = sdm()) zoomVirtual_ = m->getZoomVirtual();
    return zoomVirtual_;
}

double TViewCanvas::get_ZoomValue() {
    if (DisplayModelSplash* m = sdm()) zoomReal_ = m->getZoomReal();
    return zoomReal_;
}

int TViewCanvas::get_Rotation() {
    if (DisplayModelSplash* m = sdm()) rotation_ = m->getRotation();
    return rotation_;
}

int TViewCanvas::get_DisplayMode() {
    if (DisplayModelSplash* m = sdm()) displayMode_ = m->getDisplayMode();
    return displayMode_;
}

// Accepts either a fit code, from kZoomFitWidth up to but not including 0, or a real zoom from
// kMinZoom to kMaxZoom; anything else shows text 195 and changes nothing.
void TViewCanvas::set_ZoomValue(double zoom) {
    // Written so that a value that is not a number is refused as well.
    const bool fit = zoom >= DisplayModel::kZoomFitWidth && zoom < 0;
    const bool real = zoom >= DisplayModel::kMinZoom && zoom <= DisplayModel::kMaxZoom;
    if (!fit && !real) {
        if (owner_) owner_->ShowMessage(kTextBadZoom, true, false);
        return;
    }
    // With a view the model decides both resulting zooms; without one both caches take the raw
    // value, fit code included, for the next initView.
    if (DisplayModelSplash* m = sdm()) {
        m->zoomTo(zoom);
        zoomReal_ = m->getZoomReal();
        zoomVirtual_ = m->getZoomVirtual();
        update();
    } else {
        zoomReal_ = zoom;
        zoomVirtual_ = zoom;
    }
}

void TViewCanvas::set_Rotation(int degrees) {
    // Integer arithmetic truncates to a quarter turn and keeps the sign: 450 gives 90, 100 gives
    // 90, -270 gives -270 and -100 gives -90.
    const int r = degrees % 360 / 90 * 90;
    if (DisplayModelSplash* m = sdm()) {
        m->setRotation(r);
        // The cache takes the model's answer rather than r, so it follows whatever the model made
        // of the value.
        rotation_ = m->getRotation();
        update();
    } else {
        rotation_ = r;
    }
}

void TViewCanvas::set_DisplayMode(int mode) {
    // Only modes from kSinglePage to kContinuousFacing are accepted; anything else shows text 196.
    if (mode < DisplayModel::kSinglePage || mode > DisplayModel::kContinuousFacing) {
        if (owner_) owner_->ShowMessage(kTextBadDisplayMode, true, false);
        return;
    }
    // Stored before the view is told, so the mode survives without a view.
    displayMode_ = mode;
    if (DisplayModelSplash* m = sdm()) {
        m->changeDisplayMode(mode);
        update();
    }
}

int TViewCanvas::getPageSize(int page, int kind) {
    DisplayModelSplash* m = sdm();
    // Page numbers are 1-based and checked against the view's page count before getPageInfo is
    // asked.
    if (lockScreen_ || !m || page < 1 || page > m->getPageCount()) return -1;
    const PdfPageInfo* r = m->getPageInfo(page);
    if (!r) return -1;
    switch (kind) {
        case 0:
            // Width and height are truncated towards zero to whole points.
            return static_cast<int>(r->pageWidth);
        case 1:
            return static_cast<int>(r->pageHeight);
        case 2:
            return r->rotation;
        default:
            return -1;
    }
}

void TViewCanvas::setLockScreen(bool on) {
    // The cursor is chosen again at once, since a locked canvas shows the default one.
    lockScreen_ = on;
    updateCursor();
}

bool TViewCanvas::waitRefreshen(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    bool rendered = true;
    // Polls in 100 ms rounds, reading sdm again each round so the loop ends if the view goes away
    // while events run; with no view it returns true after the repaint.
    for (DisplayModelSplash* m = sdm(); m && !m->areVisiblePagesCached(); m = sdm()) {
        // A page whose render never comes (dropped from a full queue, failed)
        // must not keep the window waiting for ever.
        if (clock.elapsed() >= timeoutMs) {
            rendered = false;
            break;
        }
        pumpEvents(100);
    }
    // The repaint is synchronous; about half a second more of event handling follows before
    // returning, whatever the outcome.
    repaint();
    for (int k = 0; k < 5; ++k) pumpEvents(100);
    return rendered;
}

// ---- Search -----------------------------------------------------------------

int TViewCanvas::SearchText(const std::u16string& text, bool matchCase, bool wholeDocument,
                            bool down) {
    // The same non-empty text, case and direction goes on from the last hit instead of starting
    // again; the whole-document choice is not compared, so changing only that goes on too.
    if (matchCase == matchCase_ && down == findDown_ && !searchText_.empty() && text == searchText_)
        return findDown_ ? SearchNext() : SearchPrev();
    // The state is reset before the view is checked, so even a search that finds nothing replaces
    // the remembered text.
    beginSearch(text, matchCase, wholeDocument, down);
    DisplayModelSplash* m = sdm();
    if (!m || text.empty()) return notFound();
    searchPage_ = searchStartPage(wholeDocument, down);
    // The count walks the PDFDoc on its own from the start page before the view shows the first
    // hit, so it is paid up front, up to kMaxCountedHits.
    findCount_ = countHits(text, searchPage_);
    return findAndShow(true, down);
}

void TViewCanvas::beginSearch(const std::u16string& text, bool matchCase, bool wholeDocument,
                              bool down) {
    // While findFirst_ is true, SearchNext and SearchPrev do nothing.
    findFirst_ = true;
    matchCase_ = matchCase;
    findDown_ = down;
    searchText_ = text;
    wholeDocument_ = wholeDocument ? 1 : 0;
    findCount_ = 0;
}

int TViewCanvas::searchStartPage(bool wholeDocument, bool down) {
    DisplayModelSplash* m = sdm();
    if (!m) return 0;
    // A whole-document search starts on page 1 going down or on the last page going up; otherwise
    // it starts on the page shown.
    if (wholeDocument) return down ? 1 : m->getPageCount();
    return m->getCurrentPageNo();
}

int TViewCanvas::showFirstHit(const std::u16string& text, bool matchCase, bool wholeDocument,
                              bool down, int hitPage) {
    beginSearch(text, matchCase, wholeDocument, down);
    DisplayModelSplash* m = sdm();
    // A hitPage of 0 or less means the caller's count found nothing, and text 200 is shown.
    if (!m || text.empty() || hitPage <= 0) return notFound();
    searchPage_ = hitPage;
    return findAndShow(true, down);
}

int TViewCanvas::SearchNext() {
    // Before a first hit there is nothing to go on from: 0, with no message.
    if (findFirst_) return 0;
    // The direction chosen here becomes findDown_, which a repeated SearchText compares against.
    findDown_ = true;
    return findAndShow(false, true);
}

int TViewCanvas::SearchPrev() {
    if (findFirst_) return 0;
    findDown_ = false;
    return findAndShow(false, false);
}

int TViewCanvas::countHits(const std::u16string& text, int startPage) {
    DisplayModelSplash* m = sdm();
    PDFDoc* doc = m ? m->getDoc() : nullptr;
    if (!doc) return 0;
    // Each call goes on from the hit before; a hit met a second time means
    // the search came round again, and the count is bounded in any case.
    std::set<std::tuple<int, double, double, double, double>> seen;
    int hits = 0;
    int page = startPage;
    for (bool first = true; hits < kMaxCountedHits; first = false) {
        DoubleRect r;
        page = doc->findText(text.c_str(), first, page, matchCase_, findDown_, &r, nullptr);
        // findText answers 0 when there is no further hit, and emplace reports a page and
        // rectangle already seen; hits on pages 2, 5 and then 2 again at the same rectangle end
        // the loop with a count of 2.
        if (page == 0 || !seen.emplace(page, r.x, r.y, r.w, r.h).second) break;
        ++hits;
    }
    return hits;
}

int TViewCanvas::findAndShow(bool first, bool down) {
    DisplayModelSplash* m = sdm();
    if (!m || searchText_.empty()) return notFound();
    if (m->findText(searchText_.c_str(), first, searchPage_, matchCase_, down) == 0)
        return notFound();
    // Only a shown hit clears findFirst_, which lets SearchNext and SearchPrev work.
    findFirst_ = false;
    // A nonzero answer from findText counts as a hit; searchPage_ then follows the page the view
    // now shows, so the next step goes on from there.
    searchPage_ = m->getCurrentPageNo();
    update();
    return 1;
}

int TViewCanvas::notFound() {
    // Always 0, so callers return it straight after the message.
    if (owner_) owner_->ShowMessage(kTextNotFound, true, false);
    return 0;
}

// ---- Painting and the mouse -------------------------------------------------

void TViewCanvas::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0 || !win_) return;
    // The back buffer is made again only when the widget's size changes, at the widget's vertical
    // logical DPI.
    if (!back_ || back_->width() != w || back_->height() != h)
        back_ = std::make_unique<PictureContext>(w, h, logicalDpiY());
    win_->paintView(sdm(), back_.get(), w, h);
    QPainter painter(this);
    painter.drawImage(0, 0, back_->image());
    // Counts only paints that got this far; the early return above is not counted.
    ++paintCount_;
}

void TViewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view learns the new size now; the back buffer follows at the next paint.
    if (DisplayModelSplash* m = sdm()) m->changeWindowSize(width(), height());
}

void TViewCanvas::mousePressEvent(QMouseEvent* event) {
    DisplayModelSplash* m = sdm();
    // Only the left button reaches the model, and only with a view and without LockScreen.
    if (lockScreen_ || !m || event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    // The click belongs to the waiting placement, not to the tool.
    if (pendingPlacement_ != kPlaceNone && !m->getHoverAnnot()) return;
    const QPoint p = event->position().toPoint();
    m->onLButtonDown(p.x(), p.y());
    update();
}

void TViewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    DisplayModelSplash* m = sdm();
    if (lockScreen_ || !m) return;
    // The right button is handled on release and skips the left-button placement path below.
    if (event->button() == Qt::RightButton) {
        rightButtonUp(m, *event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (pendingPlacement_ != kPlaceNone) {
        double x = 0, y = 0;
        const int page = placementPage(p, &x, &y);
        // Beside every page the placement keeps waiting.
        if (page == 0) return;
        // A -1 (over an annotation) falls through to the ordinary left-button handling below, so
        // the annotation gets the click.
        if (page >= 1) {
            const int kind = pendingPlacement_;
            // The placement is cleared and onPlacementEnded told before the placer runs, so a
            // placer that starts a new placement is not undone by this code.
            pendingPlacement_ = kPlaceNone;
            updateCursor();
            if (onPlacementEnded) onPlacementEnded(true);
            const int result = placer_ ? placer_(kind, page, x, y) : 0;
            // A positive result is a text number shown through the owner; 0 or less shows nothing.
            if (result > 0 && owner_) owner_->ShowMessage(result, true, false);
            update();
            return;
        }
    }
    m->onLButtonUp(p.x(), p.y());
    if (m->getToolMode() == DisplayModelSplash::kToolSnapshot && m->isSelectionShown()) {
        // The view takes the snapshot from what it paints with the button up;
        // then the area shows the page again.
        repaint();
        m->setSelectionShown(false);
    }
    update();
}

void TViewCanvas::rightButtonUp(DisplayModelSplash* m, const QMouseEvent& event) {
    const QPoint global = event.globalPosition().toPoint();
    if (Annot* annot = m->getHoverAnnot()) {
        clickedPage_ = annot->getPageNum();
        clickedDict_ = annot->getDict();
        // The temporary menu's items are the window's actions: a command
        // chosen from it is queued and outlives the menu.
        QMenu menu(this);
        // The name a host finds the seal's menu by.
        menu.setObjectName(QStringLiteral("pmSeal"));
        // The local menu lives only until this function returns, so popUp and any runner must be
        // done with it by then; a builder that declines, or none, gives the page menu.
        if (menuBuilder_ && menuBuilder_(m, &menu))
            popUp(&menu, global);
        else
            popUp(pageMenu_, global);
        return;
    }
    // With no placement waiting the page menu opens; with one, a right click on a page cancels it
    // and a click beside the pages does nothing.
    if (pendingPlacement_ == kPlaceNone) {
        popUp(pageMenu_, global);
        return;
    }
    double x = 0, y = 0;
    if (placementPage(event.position().toPoint(), &x, &y) < 1) return;
    pendingPlacement_ = kPlaceNone;
    updateCursor();
    if (onPlacementEnded) onPlacementEnded(false);
    update();
}

void TViewCanvas::popUp(QMenu* menu, const QPoint& at) {
    // A page menu that was never set, or has been deleted so that its QPointer is null, opens
    // nothing.
    if (!menu) return;
    if (menuRunner_) {
        menuRunner_(this, menu, at);
        return;
    }
    // The menu runs the command chosen itself, before it returns.
    menu->exec(at);
    // Without a runner the clicked annotation is forgotten as soon as exec returns, whether a
    // command was chosen or not.
    clearClickedAnnot();
}

Annot* TViewCanvas::clickedAnnot() const {
    DisplayModelSplash* m = sdm();
    PDFDoc* doc = m ? m->getDoc() : nullptr;
    // A recorded page outside the current document's range gives null rather than a page lookup.
    if (!doc || !clickedDict_ || clickedPage_ < 1 || clickedPage_ > doc->getNumPages())
        return nullptr;
    Page* page = doc->getPage(clickedPage_);
    Annots* list = page ? page->getAnnots() : nullptr;
    if (!list) return nullptr;
    // The match is by dictionary identity on that page; an annotation deleted since is not found.
    for (int k = 0; k < list->getNumAnnots(); ++k)
        if (Annot* a = list->getAnnot(k); a && a->getDict() == clickedDict_) return a;
    return nullptr;
}

void TViewCanvas::setSealCursor(const QCursor& cursor) {
    sealCursor_ = cursor;
    // A new picture shows at once only while the seal cursor is on; otherwise updateCursor uses it
    // the next time it picks kCursorSeal.
    if (cursorId_ == kCursorSeal) setCursor(sealCursor_);
}

void TViewCanvas::setPendingPlacement(int kind) {
    // Any kind other than seal or postil clears the waiting placement.
    pendingPlacement_ = kind == kPlaceSeal || kind == kPlacePostil ? kind : kPlaceNone;
    updateCursor();
}

int TViewCanvas::placementPage(const QPoint& at, double* x, double* y) {
    DisplayModelSplash* m = sdm();
    // Over an annotation the click is the annotation's.
    if (!m || m->getHoverAnnot()) return -1;
    int page = 0;
    *x = at.x();
    *y = at.y();
    // The page under the point comes back in page, with x and y turned into that page's
    // coordinates in place.
    m->cvtScreenToUser(&page, x, y);
    return page;
}

void TViewCanvas::mouseMoveEvent(QMouseEvent* event) {
    DisplayModelSplash* m = sdm();
    if (lockScreen_ || !m) return;
    const QPoint p = event->position().toPoint();
    m->onMouseMove(p.x(), p.y());
    // A selection follows the pointer; a drag scrolls and repaints itself.
    if (m->getMouseState() == DisplayModelSplash::kSelecting) update();
}

void TViewCanvas::wheelEvent(QWheelEvent* event) {
    DisplayModelSplash* m = sdm();
    // The wheel is ignored unless the message window lies within the application's active window.
    if (lockScreen_ || !m || !messageWindow_ || !windowActive()) return;
    // wheelStep_ is worked out once, as angle units per configured line: with 3 lines it is 40, so
    // a 120-unit notch gives -120/40*16 = -48 pixels; a setting of 0 or above 120 leaves it 0 and
    // the wheel is ignored, and deltas below one step give 0.
    if (wheelStep_ == 0) {
        const int lines = QApplication::wheelScrollLines();
        if (lines > 0) wheelStep_ = 120 / lines;
        if (wheelStep_ == 0) return;
    }
    // A notch up scrolls up: a negative amount.
    const int amount = -event->angleDelta().y() / wheelStep_ * kWheelLinePixels;
    // The event is accepted before the hook, so in either case it does not go on to the parent.
    event->accept();
    // Ctrl resizes a seal that waits to be placed rather than scrolling.
    if ((event->modifiers() & Qt::ControlModifier) && wheelHook_ && wheelHook_(amount / 10) == 1)
        return;
    const QPoint p = event->position().toPoint();
    m->onMouseWheel(amount, p.x(), p.y());
    update();
}

void TViewCanvas::enterEvent(QEnterEvent*) {
    // Entering and leaving do nothing under LockScreen or while the active window does not hold
    // the message window, so focus moves only inside the active window.
    if (lockScreen_ || !messageWindow_ || !windowActive()) return;
    // The wheel and the keys reach the page area while the mouse is over it.
    setFocus(Qt::MouseFocusReason);
    mouseInside_ = true;
}

void TViewCanvas::leaveEvent(QEvent*) {
    if (lockScreen_ || !messageWindow_ || !windowActive()) return;
    // Leaving hands the focus back to the message window.
    messageWindow_->setFocus(Qt::MouseFocusReason);
    mouseInside_ = false;
}

bool TViewCanvas::windowActive() const {
    // Walks up from the message window through its parents; a message window never set, or
    // deleted, gives false.
    const QWidget* active = QApplication::activeWindow();
    if (!active) return false;
    for (const QWidget* w = messageWindow_; w; w = w->parentWidget())
        if (w == active) return true;
    return false;
}

void TViewCanvas::updateCursor() {
    DisplayModelSplash* m = sdm();
    // Starts from the last chosen id, which the default branch keeps for tools not listed.
    int cursor = cursorId_;
    if (lockScreen_ || !m) {
        cursor = kCursorDefault;
    } else if (pendingPlacement_ != kPlaceNone && !m->getHoverAnnot()) {
        cursor = kCursorSeal;
    } else {
        switch (m->getToolMode()) {
            case DisplayModelSplash::kToolDrag:
                // The order decides: dragging comes before a link, a link before an annotation,
                // and only empty page area shows the open hand.
                if (m->getMouseState() == DisplayModelSplash::kDragging)
                    cursor = kCursorDragging;
                else if (m->getHoverLinkPage() > 0 && m->getHoverLinkIndex() >= 0)
                    cursor = kCursorLink;
                else if (m->getHoverAnnot())
                    cursor = kCursorDefault;
                else
                    cursor = kCursorDrag;
                break;
            case DisplayModelSplash::kToolSelectText:
                cursor = m->isOverText() ? kCursorIBeam : kCursorDefault;
                break;
            case DisplayModelSplash::kToolSnapshot:
                cursor = kCursorCross;
                break;
            default:
                break;
        }
    }
    cursorId_ = cursor;
    // The seal cursor is the picture set through setSealCursor; every other id goes through
    // shapeOf.
    if (cursor == kCursorSeal)
        setCursor(sealCursor_);
    else
        setCursor(shapeOf(cursor));
}

}  // namespace quillon
