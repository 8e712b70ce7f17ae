#pragma once
// The engine over our document class: sizes and rotation come from our
// pages, links and rendering from the PDF library's view of the document.

#include <memory>

#include "document/PdfEngine.h"

namespace quillon {

class GString;
class PDFDoc;
class PageRasteriser;
class PopplerDocument;

class PdfEnginePoppler final : public PdfEngine {
  public:
    PdfEnginePoppler();
    ~PdfEnginePoppler() override;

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
    ::Links* getLinks(int page) override;
    double getPageMediaWidth(int page) const override;
    double getPageMediaHeight(int page) const override;
    double getPageCropWidth(int page) const override;
    double getPageCropHeight(int page) const override;

    // The document (present after any load attempt, so its error code can be
    // read); null before.
    PDFDoc* getDoc() const { return doc_.get(); }

  private:
    bool finishLoad(const char* password);

    WindowInfo* win_ = nullptr;
    std::unique_ptr<PDFDoc> doc_;
    std::unique_ptr<GString> password_;
    std::shared_ptr<PopplerDocument> bridge_;
    std::unique_ptr<PageRasteriser> rasteriser_;
};

}  // namespace quillon
