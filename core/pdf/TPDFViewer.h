#pragma once
// The one way the engine reports to whoever holds the open document and asks
// it for the few things it needs. The holder (a document session, which
// passes the reports on to those who show the document) implements it;
// every holder of a viewer may hold null and then calls nothing. Holders
// never delete a viewer through this interface.

namespace quillon {

class WindowInfo;

// Scroll-bar information as a view exchanges it with the display model; the
// mask says which members are meant.
struct ScrollInfo {
    static constexpr unsigned kRange = 0x1;
    static constexpr unsigned kPage = 0x2;
    static constexpr unsigned kPos = 0x4;
    static constexpr unsigned kTrackPos = 0x10;

    unsigned mask = 0;
    int min = 0;
    int max = 0;
    unsigned page = 0;
    int pos = 0;
    int trackPos = 0;
};

class TPDFViewer {
  public:
    // After any page change of a view; page from 1.
    virtual void PageChanged(int currentPage, int pageCount) = 0;
    // After a relayout of a view; zoom in percent.
    virtual void ZoomChanged(double zoom) = 0;
    // 1 single page, 2 facing, 3 continuous, 4 continuous facing.
    virtual void DisplayModeChanged(int displayMode) = 0;
    // true: through the view's one-shot paint timer (may come from the
    // render thread); false: at once.
    virtual void RequestRepaint(bool deferred) = 0;
    // bar 0 horizontal, 1 vertical.
    virtual int SetScrollRange(const ScrollInfo* info, int bar) = 0;
    virtual int GetScrollRange(ScrollInfo* info, int bar) = 0;
    virtual void PageContentChanged(int pageNumber) = 0;
    // The file name, or "Stream" for a document opened from memory.
    virtual int DocumentOpened(const char16_t* title) = 0;
    virtual void DocumentClosed(int zero) = 0;
    virtual void ShowEngineError(int errorCode) = 0;
    // 0 when the text number exists, 1 otherwise.
    virtual int ShowMessage(int textId, bool show, bool force) = 0;
    virtual void* GetInstance() = 0;
    virtual void ClipboardCopied() = 0;
    // Always 0. Position and maximum both 0 or less close the progress
    // display. With hasArgs set, printf-style arguments for the text follow.
    virtual int ShowProgress(int textId, int pos, int max, int hasArgs, ...) = 0;
    // true when the modification count rose from 0, false when it was reset.
    virtual void RefreshActions(bool modified) = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual WindowInfo* GetWindowInfo() = 0;
    // (zoom setting - 30) x 0.01.
    virtual double GetZoomFactor() = 0;

  protected:
    TPDFViewer() = default;
    ~TPDFViewer() = default;
    TPDFViewer(const TPDFViewer&) = default;
    TPDFViewer& operator=(const TPDFViewer&) = default;
};

// Brackets work with the viewer's busy calls (the render thread keeps off
// the document meanwhile); a null viewer is not called.
class ViewerBusyScope {
  public:
    explicit ViewerBusyScope(TPDFViewer* viewer) : viewer_(viewer) {
        if (viewer_) viewer_->BeginBusy();
    }
    ~ViewerBusyScope() {
        if (viewer_) viewer_->EndBusy();
    }
    ViewerBusyScope(const ViewerBusyScope&) = delete;
    ViewerBusyScope& operator=(const ViewerBusyScope&) = delete;

  private:
    TPDFViewer* viewer_;
};

}  // namespace quillon
