#pragma once
// The display model every page canvas uses: on top of the layout of
// DisplayModel it converts between page space and the window, runs links,
// paints the view from the bitmap cache, keeps the mouse tools (drag, text
// selection, snapshot), copies selected text or an area to the clipboard,
// reads the text of a page rectangle and finds text.
//
// Everything here runs on the user-interface thread; cached bitmaps are read
// and drawn under the render queue's lock.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Geometry.h"
#include "document/DisplayModel.h"
#include "document/TextSource.h"
#include "document/WindowInfo.h"

namespace quillon {

class Annot;
class DeviceContext;
class PDFDoc;

// The text chosen on one page: the pieces of its lines.
struct TextSelectionRecord {
    int page = 0;
    // The text layout the fragments point into, kept alive with them (the
    // page answers with it while it is held): a page whose layout was made
    // again since (after an edit) no longer has this selection.
    std::shared_ptr<PageText> layout;
    std::vector<TextFragment> fragments;
};

class DisplayModelSplash final : public DisplayModel {
  public:
    // Tool modes.
    static constexpr int kToolDrag = 0;
    static constexpr int kToolSelectText = 1;
    static constexpr int kToolSnapshot = 2;
    // Mouse states.
    static constexpr int kIdle = 0;
    static constexpr int kDragging = 1;
    static constexpr int kSelecting = 2;
    // Colours of the painted view (0xRRGGBB).
    static constexpr uint32_t kShadowColour = 0x444444;
    static constexpr uint32_t kFrameColour = 0x888888;
    // A page's frame runs one pixel outside the page; its shadow is the
    // frame's rectangle moved this many pixels right and down, behind it.
    // Both lie in the gaps the layout leaves, never on the page.
    static constexpr int kShadowOffset = 4;
    static constexpr uint32_t kSelectionColour = 0xFF0000;

    DisplayModelSplash(PdfEngine* engine, int displayMode, int startPage, WindowInfo* win);
    ~DisplayModelSplash() override;

    // What a WindowInfo makes its views with.
    static WindowInfo::ViewFactory factory();

    void runLinkAction(const PageLink& link) override;
    int getTextInRect(int page, double x, double y, double width, double height,
                      GString* text) override;
    void runLink(const PageLinks* links, int k) override;
    void cvtUserToScreen(int page, double* x, double* y) override;
    void cvtScreenToUser(int* page, double* x, double* y) override;
    // No page record carries a link list of its own, so there is nothing to
    // rebuild: links are looked up in the page's list when needed.
    void rebuildLinks() override {}

    PDFDoc* getDoc() const { return doc_; }
    // Where the document's text is read; null without one.
    TextSource* getTextSource() const { return text_; }

    // Page space to pixels of the page's bitmap at the current zoom and
    // rotation (in the media box's frame).
    void pageToBitmap(int page, double* x, double* y);
    // Both corners converted; the rectangle built from them in either order.
    DoubleRect rectCvtUserToScreen(int page, const DoubleRect& rect);
    // The page under the rectangle's first corner in *page (0 when none) and
    // the rectangle in its space.
    void rectCvtScreenToUser(int* page, DoubleRect* rect);
    // The link under a window point: its page and index in the page's list;
    // false when there is none.
    bool getLinkAtPosition(int x, int y, int* page, int* index);

    // Paints the view on dc, whose client area is width x height.
    void paint(DeviceContext* dc, int width, int height) override;
    // Goes to a destination: page, and the left and top when they change.
    void goToDest(int page, bool changeLeft, double left, bool changeTop, double top);

    // Finds text (see PDFDoc::findText); the hit is kept, selected and
    // scrolled into view. The page of the hit, 0 when none.
    int findText(const char16_t* text, bool startAtTop, int startPage, bool caseSensitive,
                 bool forward);
    int getSearchHitPage() const { return hitPage_; }
    // In page space (bottom-up).
    DoubleRect getSearchHitRect() const { return hitRect_; }
    void clearSearchHit() { hitPage_ = 0; }

    // Every shown, visible and readable page has a bitmap at the current
    // zoom and rotation in some view.
    bool areVisiblePagesCached();

    // The canvas chooses its cursor again when told (a tool, mouse state,
    // hover link or over-text change).
    void setCursorUpdateHandler(std::function<void()> handler) {
        cursorUpdate_ = std::move(handler);
    }
    void requestCursorUpdate();
    // Called first when the view goes, while its document is still open:
    // work that reads the document on a thread of its own (a search
    // counting its hits) stops there.
    void setClosingHandler(std::function<void()> handler) { closing_ = std::move(handler); }

    void setToolMode(int mode);
    int getToolMode() const { return toolMode_; }
    int getMouseState() const { return mouseState_; }
    bool isOverText() const { return overText_; }
    int getHoverLinkPage() const { return hoverLinkPage_; }
    int getHoverLinkIndex() const { return hoverLinkIndex_; }
    // The annotation under the pointer in drag mode, null when none. Kept as
    // its page and place in the page's list, so an annotation deleted since
    // is never reached through a stale pointer.
    Annot* getHoverAnnot() const;

    // Mouse entry points, window coordinates.
    void onLButtonDown(int x, int y);
    void onLButtonUp(int x, int y);
    void onMouseMove(int x, int y);
    // Scrolls by amount, then treats the pointer (at pointerX, pointerY) as
    // moved, so hover states follow the content.
    void onMouseWheel(int amount, int pointerX, int pointerY);
    void scrollBy(int dx, int dy);

    // Text selection.
    void setSelectionRect(int x, int y, int width, int height);
    IntRect getSelectionRect() const { return selection_; }
    bool isSelectionShown() const { return selectionShown_; }
    // Whether the last paint showed a visible page still waiting for its
    // bitmap (a blank page with the loading text). Read from any thread.
    bool isWaitingForBitmap() const { return waitingForBitmap_.load(); }
    void setSelectionShown(bool shown) { selectionShown_ = shown; }
    void buildTextSelection();
    void clearTextSelection() { textSelection_.clear(); }
    const std::vector<TextSelectionRecord>& getTextSelection() const { return textSelection_; }
    // The selected text as UTF-8, pages in ascending order.
    std::string getSelectedText();
    // Puts the selected text on the clipboard of the WindowInfo. False, and
    // nothing put, when there is nothing selected, the document forbids
    // copying (the viewer is told) or there is no clipboard.
    bool copyTextToClipboard();
    // Puts the window area of the selection rectangle, as painted on dc, on
    // the clipboard (snapshot); false when nothing was put.
    bool copyAreaToClipboard(DeviceContext* dc);

  private:
    void draw();
    // The frame and shadow of a page whose rectangle in the window is
    // (x, y, w, h); all of them are drawn before any page, so that a
    // neighbour's shadow never covers a page.
    void drawPageFrame(int x, int y, int w, int h);
    void drawPage(int page, const PdfPageInfo& r);
    void drawSelection();
    void invertRect(int x, int y, int w, int h);
    void startSelection(int x, int y);
    void endSelection(int x, int y);
    void startDrag(int x, int y);
    void endDrag(int x, int y);
    // The default matrix of the page at the current zoom and view rotation
    // (screen) or its inverse's factors (72 / zoom dpi, rotation undone).
    bool forwardMatrix(int page, double* m);
    // Whether the document lets its text be copied; the viewer is told when not.
    bool copyAllowed();

    // The text layout of the page; null without a text source or layout.
    std::shared_ptr<PageText> pageText(int page) const;

    PDFDoc* doc_ = nullptr;
    TextSource* text_ = nullptr;
    DeviceContext* drawTarget_ = nullptr;
    int toolMode_ = kToolDrag;
    int mouseState_ = kIdle;
    int lastX_ = 0, lastY_ = 0;
    bool captured_ = false;
    IntRect selection_;
    bool selectionShown_ = false;
    std::atomic<bool> waitingForBitmap_{false};
    bool selectionPending_ = false;
    std::vector<TextSelectionRecord> textSelection_;
    int hoverLinkPage_ = 0;
    int hoverLinkIndex_ = -1;
    int hoverAnnotPage_ = 0;
    int hoverAnnotIndex_ = -1;
    bool overText_ = false;
    int hitPage_ = 0;
    DoubleRect hitRect_;
    std::function<void()> cursorUpdate_;
    std::function<void()> closing_;
};

}  // namespace quillon
