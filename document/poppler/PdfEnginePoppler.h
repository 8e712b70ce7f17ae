#pragma once
// The engine over our document class: page count, sizes, rotation, links,
// rendering and text all come from our catalog's pages; the PDF library draws
// them from its bytes view of the document (PopplerDocument).

#include <memory>

#include "document/PdfEngine.h"

namespace quillon {

class GString;
class PDFDoc;
class PageRasteriser;
class PopplerDocument;
class TPDFViewer;

class PdfEnginePoppler final : public PdfEngine {
  public:
    // viewer: where opening reports its progress and errors (may be null);
    // the window state that loads the engine hands its own.
    explicit PdfEnginePoppler(TPDFViewer* viewer = nullptr);
    ~PdfEnginePoppler() override;

    // The viewer the next load hands to the document. The window state
    // (WindowInfo) sets it before it loads; until that exists, whoever loads
    // the engine does.
    void setViewer(TPDFViewer* viewer) { viewer_ = viewer; }
    TPDFViewer* getViewer() const { return viewer_; }

    const char16_t* getFileName() const override;
    bool validPageNo(int page) const override;
    int getPageCount() const override;
    bool load(const char16_t* fileName, WindowInfo* win, const char* password) override;
    bool loadStream(VirtualMemStream* stream, WindowInfo* win, const char* password) override;
    int getPageRotation(int page) const override;
    PageSize getPageSize(int page) const override;
    RenderedBitmap* renderBitmap(int page, double zoom, int rotation, AbortCheckFn abortCheck,
                                 void* abortData, const PrintOptions* printOptions) override;
    bool okToPrint() const override;
    int getLinkCount(int page) override;
    const char* getLinkType(int page, int k) override;
    Links* getLinks(int page) override;
    double getPageMediaWidth(int page) const override;
    double getPageMediaHeight(int page) const override;
    double getPageCropWidth(int page) const override;
    double getPageCropHeight(int page) const override;

    // The document (present after any load attempt, so its error code can be
    // read); null before.
    PDFDoc* getDoc() const override { return doc_.get(); }
    // The library's view of the document; null until a load succeeded.
    PopplerDocument* getBridge() const { return bridge_.get(); }

  private:
    bool finishLoad();

    TPDFViewer* viewer_ = nullptr;
    WindowInfo* win_ = nullptr;
    std::unique_ptr<PDFDoc> doc_;
    std::shared_ptr<PopplerDocument> bridge_;
    std::unique_ptr<PageRasteriser> rasteriser_;
};

}  // namespace quillon
