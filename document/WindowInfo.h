#pragma once
// The document side of one control: the engine of the open document (owned),
// the display models of its page canvases (owned), the render thread (owned)
// and the viewer it reports to (not owned). Everything here runs on the
// user-interface thread; the render thread's worker only renders, fills the
// views' caches and asks for a deferred repaint.

#include <functional>
#include <memory>
#include <vector>

#include "document/DisplayModel.h"
#include "document/TRenderThread.h"

namespace quillon {

class PdfEngine;
class TPDFViewer;
class VirtualMemStream;

class WindowInfo {
  public:
    // Makes the view of a canvas on the open document; the renderer-side
    // view, or a layout-only one where nothing is drawn.
    using ViewFactory = std::function<std::unique_ptr<DisplayModel>(
        PdfEngine* engine, int displayMode, int startPage, WindowInfo* win)>;

    explicit WindowInfo(TPDFViewer* viewer);
    ~WindowInfo();
    WindowInfo(const WindowInfo&) = delete;
    WindowInfo& operator=(const WindowInfo&) = delete;

    bool hasDocument() const { return engine_ != nullptr; }
    PdfEngine* getEngine() const { return engine_.get(); }
    TRenderThread* getRenderThread() const { return renderThread_.get(); }
    TPDFViewer* getViewer() const { return viewer_; }

    // Opens through the PDF library's engine (defined with the bridge).
    bool openFile(const char16_t* fileName, const char* password);
    bool openStream(VirtualMemStream* stream, const char* password);
    // Takes over an engine that has loaded a document (closing the open
    // one first); false for a null engine.
    bool openEngine(std::unique_ptr<PdfEngine> engine);
    bool closeDocument();

    void setViewFactory(ViewFactory factory) { viewFactory_ = std::move(factory); }
    // A view of width x height pixels, laid out at zoom and rotation and on
    // page 1; null without a document or a view factory, or when the view
    // cannot be made.
    DisplayModel* createView(double width, double height, double zoom, int rotation, int mode);
    bool freeView(DisplayModel* view);
    int getViewCount() const { return static_cast<int>(views_.size()); }
    DisplayModel* getView(int k) const;

    bool isPageCached(int page, double zoom, int rotation);
    // The first view's entry of that page, in view order; null when none.
    // The caller holds the render thread's lock while it uses the entry.
    BitmapCacheEntry* findCachedBitmap(int page, double zoom, int rotation);
    void requestRepaint(bool deferred);
    bool rerenderPage(int page);
    void reloadPages(int first, int last);

  private:
    bool openWith(std::unique_ptr<PdfEngine> engine, bool loaded, const char16_t* title,
                  int errorCode);
    void deleteViews();

    TPDFViewer* viewer_;
    std::unique_ptr<PdfEngine> engine_;
    std::vector<std::unique_ptr<DisplayModel>> views_;
    ViewFactory viewFactory_;
    // Last member: it is ended first, before the views and the engine go.
    std::unique_ptr<TRenderThread> renderThread_;
};

}  // namespace quillon
