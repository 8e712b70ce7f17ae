#pragma once
// The engine of the display pipeline over our document: it opens the PDFDoc
// (from a file or a memory stream) and answers page count, sizes and
// rotation, permissions and links from it; the rendering engine it is given
// draws the pages (a PageRenderer made for the document once it is open)
// and reads their text.

#include <memory>

#include "core/pdf/AuthPrompt.h"
#include "document/PdfEngine.h"

namespace quillon {

class PDFDoc;
class PageRenderer;
class RenderingEngine;
class TPDFViewer;

class PdfDocEngine final : public PdfEngine {
  public:
    // viewer: where opening reports its progress and errors (may be null).
    // engine: draws and reads text (null: the document opens, and nothing
    // is drawn or read). prompt: asks for a password that does not fit, for
    // this document alone (empty: the process-wide prompt).
    explicit PdfDocEngine(TPDFViewer* viewer = nullptr, RenderingEngine* engine = nullptr,
                          AuthPrompt prompt = {});
    ~PdfDocEngine() override;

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
    const PageLinks* getLinks(int page) override;
    double getPageMediaWidth(int page) const override;
    double getPageMediaHeight(int page) const override;
    double getPageCropWidth(int page) const override;
    double getPageCropHeight(int page) const override;

    // The document (present after any load attempt, so its error code can be
    // read); null before.
    PDFDoc* getDoc() const override { return doc_.get(); }
    TextSource* getTextSource() const override;

  private:
    bool finishLoad();

    TPDFViewer* viewer_;
    RenderingEngine* engine_;
    AuthPrompt prompt_;
    std::unique_ptr<PDFDoc> doc_;
    std::unique_ptr<PageRenderer> renderer_;
};

}  // namespace quillon
