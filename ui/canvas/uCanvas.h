#pragma once
// TViewCanvas: the widget in which one view of the open document is painted
// and through which the mouse reaches it. It owns the view (a display model
// made and freed through the WindowInfo) while a document is open, and keeps
// the view settings (zoom, rotation, display mode) across documents. It also
// holds the text search state of its view.
//
// User-interface thread only: the render thread reaches it through the
// owner's paint timer.

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace quillon {

class Annot;
class DisplayModelSplash;
class PictureContext;
class TPDFViewer;
class WindowInfo;

class TViewCanvas final : public QWidget {
    Q_OBJECT

  public:
    // Text numbers: a zoom out of range, a display mode out of range, a
    // search without a hit.
    static constexpr int kTextBadZoom = 195;
    static constexpr int kTextBadDisplayMode = 196;
    static constexpr int kTextNotFound = 200;
    // How long waitRefreshen waits for the visible pages at most.
    static constexpr int kWaitRefreshenMs = 10000;
    // A new search counts at most this many hits; a document with more shows
    // the bound rather than keeping the window busy.
    static constexpr int kMaxCountedHits = 10000;
    // Cursors of the screen's cursor table (the ones the canvas chooses).
    static constexpr int kCursorDefault = 0;
    static constexpr int kCursorDrag = 1;
    static constexpr int kCursorDragging = 2;
    static constexpr int kCursorLink = 4;
    static constexpr int kCursorCross = -3;
    static constexpr int kCursorIBeam = -4;
    // The cursor while a seal placement waits for its click.
    static constexpr int kCursorSeal = 21;
    // What a seal command left waiting for the person's click on a page.
    static constexpr int kPlaceNone = 0;
    static constexpr int kPlaceSeal = 1;
    static constexpr int kPlacePostil = 2;
    // Places what waited (kind) on page at x, y in page space; a positive
    // answer is the number of a text to show.
    using SealPlacer = std::function<int(int kind, int page, double x, double y)>;
    // Fills menu for the annotation recorded as clickedAnnot(); false when
    // it has nothing to offer for it (the page menu opens instead).
    using MenuBuilder = std::function<bool(DisplayModelSplash* model, QMenu* menu)>;
    // Opens a menu of this canvas at a screen point and runs its chosen
    // command after it has closed (the window's posted commands); it clears
    // the clicked annotation once that command has run, or at once when
    // none was chosen.
    using MenuRunner = std::function<void(TViewCanvas* canvas, QMenu* menu, const QPoint& at)>;
    // Ctrl with the wheel: steps (negative for a notch up); 1 when it took
    // the wheel, else the view scrolls.
    using WheelHook = std::function<int(int steps)>;

    // owner: the window the canvas reports to; win: the document state of
    // the control (neither owned).
    TViewCanvas(TPDFViewer* owner, WindowInfo* win, QWidget* parent = nullptr);
    // A canvas with the owner, document state and view settings of other.
    TViewCanvas(const TViewCanvas& other, QWidget* parent);
    ~TViewCanvas() override;

    // Makes the view of the open document, at the canvas's settings; frees it.
    void initView();
    void freeView();
    // The view; null without one, and once the WindowInfo has deleted it.
    DisplayModelSplash* sdm() const;

    double get_ZoomVirtual();
    double get_ZoomValue();
    int get_Rotation();
    int get_DisplayMode();
    void set_ZoomValue(double zoom);
    void set_Rotation(int degrees);
    void set_DisplayMode(int mode);
    // kind 0 width, 1 height (points), 2 the page's own rotation; -1 under
    // LockScreen, without a view, for a page out of range or another kind.
    int getPageSize(int page, int kind);

    // Waits, letting the window work, until the visible pages are rendered,
    // then repaints; false when they were not rendered within timeoutMs.
    bool waitRefreshen(int timeoutMs = kWaitRefreshenMs);

    // 1 when a hit was found and shown, else 0 (after text 200).
    int SearchText(const std::u16string& text, bool matchCase, bool wholeDocument, bool down);
    int SearchNext();
    int SearchPrev();
    // A search whose hits another part counts (the search dialog, on a
    // thread of its own): where it starts (the first or last page for the
    // whole document, else the page shown; 0 without a view), then the
    // search's settings taken as SearchText takes them, with its first hit
    // shown: the first from the top (bottom, when not down) of hitPage; 0
    // for none, after text 200. 1 when a hit was shown. The count follows
    // through setFindCount.
    int searchStartPage(bool wholeDocument, bool down);
    int showFirstHit(const std::u16string& text, bool matchCase, bool wholeDocument, bool down,
                     int hitPage);
    void setFindCount(int count) { findCount_ = count; }
    // True once a search has run on this canvas, so that "find next" has
    // something to go on.
    bool hasSearched() const { return !findFirst_; }

    bool LockScreen() const { return lockScreen_; }
    void setLockScreen(bool on);
    bool findDown() const { return findDown_; }
    bool findFirst() const { return findFirst_; }
    int findCount() const { return findCount_; }
    // The settings of the last search, which the search dialog opens with.
    const std::u16string& searchText() const { return searchText_; }
    bool matchCase() const { return matchCase_; }
    bool wholeDocument() const { return wholeDocument_ != 0; }

    // A placement waits from setPendingPlacement until a left click on a
    // page places it through the placer (unset, nothing is placed) or a
    // right click on a page cancels it; a click beside the pages keeps it
    // waiting. onPlacementEnded hears which of the two ended it.
    void setPendingPlacement(int kind);
    int pendingPlacement() const { return pendingPlacement_; }
    void setSealPlacer(SealPlacer placer) { placer_ = std::move(placer); }
    std::function<void(bool placed)> onPlacementEnded;

    // The right button: over an annotation the annotation is recorded and
    // the builder's menu opens (the page menu when it declines), elsewhere
    // the page menu, unless a placement waits. Neither is owned; a menu's
    // chosen command runs after the menu has closed.
    void setPageMenu(QMenu* menu) { pageMenu_ = menu; }
    void setMenuBuilder(MenuBuilder builder) { menuBuilder_ = std::move(builder); }
    // Without a runner the menu runs the chosen command itself.
    void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
    void setWheelHook(WheelHook hook) { wheelHook_ = std::move(hook); }
    // The annotation under the mouse at the last right click, while its
    // menu is open and until the command chosen from it has run; null when
    // there was none, once it is no longer on its page, and after that.
    Annot* clickedAnnot() const;
    // Forgets it: the menu closed and what was chosen has run.
    void clearClickedAnnot() {
        clickedPage_ = 0;
        clickedDict_ = nullptr;
    }
    // What cursor kCursorSeal shows (the seal's picture); a plain pointer
    // until set.
    void setSealCursor(const QCursor& cursor);

    // The window whose activity the mouse handlers test (not owned).
    void setMessageWindow(QWidget* window) { messageWindow_ = window; }
    QWidget* messageWindow() const { return messageWindow_; }
    // Chooses the cursor again from the view's tool and mouse state.
    void updateCursor();
    int cursorId() const { return cursorId_; }
    bool mouseInside() const { return mouseInside_; }
    // How many times the canvas has painted.
    int paintCount() const { return paintCount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // A new search's state: its text and choices, no count yet.
    void beginSearch(const std::u16string& text, bool matchCase, bool wholeDocument, bool down);
    void setUp();
    bool windowActive() const;
    // The page under a click while a placement waits, with the point in page
    // space; 0 beside every page (or over an annotation, which keeps its own
    // clicks).
    int placementPage(const QPoint& at, double* x, double* y);
    // Opens menu at the global point, through the runner when there is one.
    void popUp(QMenu* menu, const QPoint& at);
    void rightButtonUp(DisplayModelSplash* m, const QMouseEvent& event);
    int countHits(const std::u16string& text, int startPage);
    int findAndShow(bool first, bool down);
    int notFound();

    TPDFViewer* owner_;
    WindowInfo* win_;
    QPointer<QWidget> messageWindow_;
    DisplayModelSplash* model_ = nullptr;
    std::unique_ptr<PictureContext> back_;

    bool mouseInside_ = false;
    double zoomVirtual_ = 130.0;
    double zoomReal_ = 130.0;
    int rotation_ = 0;
    int displayMode_ = 3;
    bool lockScreen_ = false;

    std::u16string searchText_;
    bool findFirst_ = true;
    bool matchCase_ = false;
    bool findDown_ = true;
    int searchPage_ = 1;
    int wholeDocument_ = 1;
    int findCount_ = 0;

    int wheelStep_ = 0;
    int cursorId_ = kCursorDefault;
    int paintCount_ = 0;

    int pendingPlacement_ = kPlaceNone;
    SealPlacer placer_;

    QPointer<QMenu> pageMenu_;
    MenuBuilder menuBuilder_;
    MenuRunner menuRunner_;
    WheelHook wheelHook_;
    // The clicked annotation, kept as its page and dictionary so that one
    // deleted since is never reached.
    int clickedPage_ = 0;
    const void* clickedDict_ = nullptr;
    QCursor sealCursor_{Qt::PointingHandCursor};
};

}  // namespace quillon
