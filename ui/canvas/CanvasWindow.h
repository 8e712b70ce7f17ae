#pragma once
// A small top-level window around one page canvas, with its scroll bars and a
// status line: the window side of the engine's callbacks for as much as a
// canvas needs (repaints through the one-shot paint timer, scroll ranges,
// page and zoom texts, status messages and engine errors through the status
// channel). It lets the canvas be used on a desktop, and tested, before the
// control's main window exists.
//
// User-interface thread only, but for RequestRepaint, which the render thread
// calls too.

#include <QWidget>
#include <memory>
#include <string>

#include "core/pdf/TPDFViewer.h"
#include "platform/gfx/SystemClipboard.h"
#include "ui/seam/MessageChannel.h"

class QLabel;
class QScrollBar;

namespace quillon {

class PaintTimer;
class TViewCanvas;
class WindowInfo;

class CanvasWindow final : public QWidget, public TPDFViewer {
    Q_OBJECT

  public:
    // Text numbers: a document opened; the general error for an engine code
    // without a text of its own.
    static constexpr int kTextOpened = 168;
    static constexpr int kTextGeneralError = 171;

    explicit CanvasWindow(QWidget* parent = nullptr);
    ~CanvasWindow() override;

    // Closes the open document and opens the file (UTF-8 path); false when
    // it cannot be opened (reported through the status channel).
    bool openFile(const std::string& path);
    void closeDocument();

    TViewCanvas* canvas() const { return canvas_; }
    WindowInfo* windowInfo() const { return win_.get(); }
    MessageChannel& messages() { return messages_; }
    PaintTimer* paintTimer() const { return paintTimer_; }
    QScrollBar* horizontalBar() const { return hScroll_; }
    QScrollBar* verticalBar() const { return vScroll_; }
    // "page/count" and the zoom as the person sees it.
    std::string pageText() const;
    std::string zoomText() const;

    void PageChanged(int currentPage, int pageCount) override;
    void ZoomChanged(double zoom) override;
    void DisplayModeChanged(int displayMode) override;
    void RequestRepaint(bool deferred) override;
    int SetScrollRange(const ScrollInfo* info, int bar) override;
    int GetScrollRange(ScrollInfo* info, int bar) override;
    void PageContentChanged(int pageNumber) override;
    int DocumentOpened(const char16_t* title) override;
    void DocumentClosed(int zero) override;
    void ShowEngineError(int errorCode) override;
    int ShowMessage(int textId, bool show, bool force) override;
    void* GetInstance() override { return nullptr; }
    void ClipboardCopied() override {}
    int ShowProgress(int textId, int pos, int max, int hasArgs, ...) override;
    void RefreshActions(bool) override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    WindowInfo* GetWindowInfo() override { return win_.get(); }
    double GetZoomFactor() override;

  private:
    QScrollBar* barOf(int bar) const;
    void scrolled(int bar, int value);

    MessageChannel messages_;
    SystemClipboard clipboard_;
    std::unique_ptr<WindowInfo> win_;
    TViewCanvas* canvas_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    QLabel* status_ = nullptr;
    PaintTimer* paintTimer_ = nullptr;
    std::string pageText_;
};

}  // namespace quillon
