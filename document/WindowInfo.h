#pragma once
// The document side of one control: the engine of the open document (owned),
// the display models of its page canvases (owned), the render thread (owned)
// and the viewer it reports to (not owned). Everything here runs on the
// user-interface thread; the render thread's worker only renders, fills the
// views' caches and asks for a deferred repaint.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/AuthPrompt.h"
#include "document/DisplayModel.h"
#include "document/TRenderThread.h"

namespace quillon {

class Clipboard;
class DeviceContext;
class GString;
class Object;
class Page;
class PDFDoc;
class PdfEngine;
class PrinterContext;
class RenderingEngine;
class TPDFViewer;
class VirtualMemStream;
struct PDFPrintInfo;
struct PrintOptions;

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

    // What opening needs: the rendering engine that draws and reads the
    // documents this window opens (null: they open, and nothing is drawn),
    // and the prompt that asks for a password that does not fit, for this
    // window's documents alone (empty: the process-wide prompt).
    void setRenderingEngine(RenderingEngine* engine) { renderingEngine_ = engine; }
    void setPasswordPrompt(AuthPrompt prompt) { passwordPrompt_ = std::move(prompt); }

    // Opens our document (WindowInfoOpen.cc) through the rendering engine.
    // An open document's page-change notices (Page::notifyChanged) make the
    // window draw the page again (rerenderPage).
    bool openFile(const char16_t* fileName, const char* password);
    bool openStream(VirtualMemStream* stream, const char* password);
    // The same, but the open document stays until the new one has loaded:
    // only then is it closed and the new one shown. A file that does not
    // load (or whose password prompt was cancelled) is reported to the
    // viewer and leaves the open document as it was; the viewer hears of a
    // closed document only when none was open.
    bool replaceWithFile(const char16_t* fileName, const char* password);
    bool replaceWithStream(VirtualMemStream* stream, const char* password);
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

    // ---- Painting, permissions, saving, edits and printing -----------------
    // Colours (0xRRGGBB) of the brushes painting uses.
    static constexpr uint32_t kBackgroundColour = 0xCCCCCC;
    static constexpr uint32_t kPageColour = 0xFFFFFF;
    static constexpr uint32_t kDarkColour = 0x404040;
    static constexpr uint32_t kSelectionBrushColour = 0xFFFFFF;
    // Text numbers: a copy the document forbids ("Not allowed"), the print
    // progress, the manual-duplex pause.
    static constexpr int kTextCopyNotAllowed = 239;
    static constexpr int kTextPrintProgress = 263;
    static constexpr int kTextTurnPaper = 265;
    // The most copies, and the longest page list, a print job takes.
    static constexpr int kMaxPrintCopies = 999;
    static constexpr int kMaxPrintListLength = 100000;

    // Shown on a readable page without a bitmap yet (empty), and on a page
    // that cannot be read.
    const std::string& getLoadingText() const { return loadingText_; }
    const std::string& getUnreadablePageText() const {
        return unreadablePageText_.empty() ? defaultUnreadablePageText_ : unreadablePageText_;
    }
    // Replaces what a page that cannot be read shows (UTF-8); empty gives
    // the default back.
    void setUnreadablePageText(std::string text) { unreadablePageText_ = std::move(text); }
    // What such a page shows while nobody replaced it, and what a page shows
    // whose render gave no bitmap: a viewer sets them in the language it
    // speaks.
    void setDefaultUnreadablePageText(std::string text) {
        defaultUnreadablePageText_ = std::move(text);
    }
    const std::string& getRenderFailedText() const { return renderFailedText_; }
    void setRenderFailedText(std::string text) { renderFailedText_ = std::move(text); }

    // Where copies go (not owned; null: nothing is copied).
    void setClipboard(Clipboard* clipboard) { clipboard_ = clipboard; }
    Clipboard* getClipboard() const { return clipboard_; }

    // The document of the engine; null without one.
    PDFDoc* getDoc() const;
    bool okToPrint() const;
    bool okToCopy() const;
    bool okToSave() const;
    bool okToChange() const;
    int getModCount() const;

    // Paints view on dc, whose client area is width x height; without a view
    // the area is filled with the background.
    void paintView(DisplayModel* view, DeviceContext* dc, int width, int height);
    // Saves the document under a new name (UTF-8); the size written, 0 on
    // failure (reported to the viewer) or without a document.
    int64_t saveAs(const std::string& fileName);
    // The document's page-range edits, then a repaint; 0 without a document.
    int addTextWatermark(int first, int last, const GString* text, int opacity, int size, int angle,
                         bool back, int x, int y);
    int stampImage(int first, int last, Object* imageStream, double x, double y, double width,
                   double height, const char* procSet);
    int convertPagesToGray(int first, int last);

    // Prints the pages of info on printer, copies times (WindowInfoPrint.cc),
    // and ends the printer's run when every copy printed whole. False
    // without a document, for a page list or copy count out of bounds, when
    // no page was printed, when a copy or pass failed or was cancelled, and
    // when the printer could not end the run.
    bool print(PrinterContext* printer, const PDFPrintInfo* info, int copies,
               const PrintOptions* options);
    // Where a page point lands on a device of dpi dots per inch with the
    // page turned by rotation (plus its own), top-down.
    void pageToDevice(int page, double* x, double* y, int rotation, double dpi) const;
    // Which seal annotations print as images: before a page prints, each
    // seal of it gets its print flag from check, so that the page image
    // leaves it out and the print code draws its picture. Without a check
    // the flags stay as the seal code set them.
    void setSealPrintCheck(std::function<bool(Object* annot)> check) {
        sealPrintCheck_ = std::move(check);
    }
    // Asked after each printed page whether the person cancelled the job;
    // a cancelled job is aborted on the printer and print gives false.
    // Without a check a job runs to its end.
    void setPrintCancelCheck(std::function<bool()> check) { printCancelCheck_ = std::move(check); }

  private:
    bool openWith(std::unique_ptr<PdfEngine> engine, bool loaded, const char16_t* title,
                  int errorCode);
    // The new engine replaces the open one only when it loaded.
    bool replaceWith(std::unique_ptr<PdfEngine> engine, bool loaded, const char16_t* title,
                     int errorCode);
    void deleteViews();
    // Subscribes to the open document's page-change notices.
    void watchPages();
    // Sets the print flag of the page's seals from the seal print check.
    void markPrintedSeals(Page* page);
    // The seal pictures of a printed page, at the page's place on paper.
    void printSeals(PrinterContext* printer, int pageNum, Page* page, int rot, int dpi, int originX,
                    int originY);

    TPDFViewer* viewer_;
    RenderingEngine* renderingEngine_ = nullptr;
    AuthPrompt passwordPrompt_;
    std::unique_ptr<PdfEngine> engine_;
    std::vector<std::unique_ptr<DisplayModel>> views_;
    ViewFactory viewFactory_;
    Clipboard* clipboard_ = nullptr;
    std::function<bool(Object* annot)> sealPrintCheck_;
    std::function<bool()> printCancelCheck_;
    std::string loadingText_;
    std::string unreadablePageText_;
    std::string defaultUnreadablePageText_ = "This page cannot be read";
    std::string renderFailedText_ = "This page could not be drawn";
    // Last member: it is ended first, before the views and the engine go.
    std::unique_ptr<TRenderThread> renderThread_;
};

}  // namespace quillon
