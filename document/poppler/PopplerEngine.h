#pragma once
// The rendering engine over the PDF library: what document/RenderingEngine.h
// asks for, made from the bridge's pieces (the bridged document of a
// catalog, its rasteriser, the pages' text layouts and links, the image
// reader, the watermark, the gray rewrite and the field appearances).
// startEngine (EngineStartup.h) answers the one instance of the process.

#include <memory>

#include "document/RenderingEngine.h"
#include "document/TextSource.h"

namespace quillon {

class PageRasteriser;
class PopplerDocument;

// Draws one document's pages through one rasterising device kept for it.
class PopplerPageRenderer final : public PageRenderer {
  public:
    explicit PopplerPageRenderer(std::shared_ptr<PopplerDocument> bridge);
    ~PopplerPageRenderer() override;

    RenderedBitmap* renderBitmap(Page* page, double zoom, int rotation, AbortCheckFn abortCheck,
                                 void* abortData, const PrintOptions* printOptions) override;
    const PageLinks* getLinks(Page* page) override;

    PopplerDocument* getBridge() const { return bridge_.get(); }

  private:
    std::shared_ptr<PopplerDocument> bridge_;
    std::unique_ptr<PageRasteriser> rasteriser_;
};

class PopplerTextSource final : public TextSource {
  public:
    PageText* getPageText(Page* page) override;
    bool haveTextEncoding() override;
    bool exportText(Catalog* catalog, GString* out) override;
};

class PopplerEngine final : public RenderingEngine {
  public:
    std::unique_ptr<PageRenderer> makeRenderer(PDFDoc* doc) override;
    TextSource* getTextSource() override { return &text_; }
    bool readImage(Object* image, int64_t maxPixels, RgbPixels* out) override;
    bool addTextWatermark(Page* page, double x, double y, const GString* text, int opacity,
                          int size, int angle, bool back) override;
    bool convertToGray(Page* page) override;
    int generateFieldAppearance(Annot* annot, Object* acroForm) override;

  private:
    PopplerTextSource text_;
};

}  // namespace quillon
