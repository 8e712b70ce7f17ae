/*
 * Connects the rendering-engine interface to the library bridge. makeRenderer looks up the shared
 * PopplerDocument for a loaded document's catalog and builds a PopplerPageRenderer, which owns a
 * PageRasteriser over that document and draws pages under each page's lock. Text comes from the
 * page text layouts, and export depends on the text Unicode map in the global settings. The
 * remaining engine calls hand straight on to the watermark, gray conversion and field-appearance
 * functions. readImage decodes an image stream into a white-filled RGB buffer.
 */
#include "document/poppler/PopplerEngine.h"

#include <memory>
#include <mutex>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/RenderingEngine.h"
#include "document/TextSource.h"
#include "document/poppler/FieldAppearance.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/ImageStream.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/PageEdits.h"
#include "document/poppler/PageRasteriser.h"
#include "document/poppler/PopplerDocument.h"
#include "document/poppler/TextPage.h"

namespace quillon {

namespace {

// Draws one document's pages through one rasterising device kept for it.
class PopplerPageRenderer final : public PageRenderer {
  public:
    explicit PopplerPageRenderer(std::shared_ptr<PopplerDocument> bridge);
    ~PopplerPageRenderer() override;

    RenderedBitmap* renderBitmap(Page* page, double zoom, int rotation, AbortCheckFn abortCheck,
                                 void* abortData, const PrintOptions* printOptions) override;
    const PageLinks* getLinks(Page* page) override;

  private:
    // Declared before rasteriser_, so it is already set when the constructor's initialiser passes
    // its raw pointer to the rasteriser. Holding it shared keeps the library's view alive for as
    // long as this renderer draws from it.
    std::shared_ptr<PopplerDocument> bridge_;
    std::unique_ptr<PageRasteriser> rasteriser_;
};

class PopplerTextSource final : public TextSource {
  public:
    std::shared_ptr<PageText> getPageText(Page* page) override;
    std::unique_ptr<PageText> readPageText(Page* page) override;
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
    int generateFieldAppearance(Annot* annot, Object* acroForm, bool displayOnly) override;

  private:
    PopplerTextSource text_;
};

// ---- PopplerPageRenderer ------------------------------------------------------

PopplerPageRenderer::PopplerPageRenderer(std::shared_ptr<PopplerDocument> bridge)
    : bridge_(std::move(bridge)), rasteriser_(std::make_unique<PageRasteriser>(bridge_.get())) {}

PopplerPageRenderer::~PopplerPageRenderer() {
    // The output device before the library's view it draws from.
    rasteriser_.reset();
    bridge_.reset();
}

RenderedBitmap* PopplerPageRenderer::renderBitmap(Page* page, double zoom, int rotation,
                                                  AbortCheckFn abortCheck, void* abortData,
                                                  const PrintOptions* printOptions) {
    // A null page yields no bitmap rather than a failed lock.
    if (!page) return nullptr;
    // Page content is guarded by the page lock while it is drawn.
    std::lock_guard<Page> hold(*page);
    // The page lock is taken before the rasteriser runs. This matches the order PopplerDocument
    // requires: page lock, then the document's lock, then the XRef lock.
    return rasteriser_->render(page, zoom, rotation, abortCheck, abortData, printOptions);
}

const PageLinks* PopplerPageRenderer::getLinks(Page* page) {
    return linksFor(page);
}

// ---- PopplerTextSource --------------------------------------------------------

std::shared_ptr<PageText> PopplerTextSource::getPageText(Page* page) {
    return textPageFor(page);
}

std::unique_ptr<PageText> PopplerTextSource::readPageText(Page* page) {
    return readTextPage(page);
}

bool PopplerTextSource::haveTextEncoding() {
    // The settings reference is held only for the lookup. Text counts as encodable exactly when a
    // Unicode map is configured.
    GlobalParamsRef params;
    return params->textUnicodeMap() != nullptr;
}

bool PopplerTextSource::exportText(Catalog* catalog, GString* out) {
    GlobalParamsRef params;
    // This is the same test as haveTextEncoding. Without a map, nothing is exported and the call
    // fails.
    UnicodeMapRef map = params->textUnicodeMap();
    return map && exportDocumentText(catalog, out, map.get());
}

// ---- PopplerEngine ------------------------------------------------------------

std::unique_ptr<PageRenderer> PopplerEngine::makeRenderer(PDFDoc* doc) {
    // A document that failed to load gets no renderer, and neither does a catalog for which no
    // bridged document could be made.
    if (!doc || !doc->isOk()) return nullptr;
    std::shared_ptr<PopplerDocument> bridge = bridgeForCatalog(doc->getCatalog());
    if (!bridge) return nullptr;
    return std::make_unique<PopplerPageRenderer>(std::move(bridge));
}

bool PopplerEngine::readImage(Object* image, int64_t maxPixels, RgbPixels* out) {
    if (!image || !image->isStream() || !out) return false;
    std::unique_ptr<ImageStream> reader(makeImageStream(image->getStream(), nullptr));
    if (!reader) return false;
    const int w = reader->getWidth(), h = reader->getHeight();
    // The product is taken in 64 bits so that large dimensions cannot overflow int. For example,
    // 3000 by 2000 is 6,000,000 pixels, which passes a limit of 8,000,000 and needs an
    // 18,000,000-byte buffer. A non-positive dimension is rejected.
    if (w <= 0 || h <= 0 || int64_t{w} * h > maxPixels) return false;
    out->width = w;
    out->height = h;
    // Rows the data does not reach stay white.
    out->rgb.assign(static_cast<size_t>(w) * h * 3, 0xFF);
    reader->reset();
    // Reading stops at the first row the decoder cannot deliver. The call still succeeds, leaving
    // later rows white.
    for (int y = 0; y < h; ++y)
        if (!reader->getRGBLine(&out->rgb[static_cast<size_t>(y) * w * 3])) break;
    return true;
}

bool PopplerEngine::addTextWatermark(Page* page, double x, double y, const GString* text,
                                     int opacity, int size, int angle, bool back) {
    return quillon::addTextWatermark(page, x, y, text, opacity, size, angle, back);
}

bool PopplerEngine::convertToGray(Page* page) {
    return convertPageToGray(page);
}

int PopplerEngine::generateFieldAppearance(Annot* annot, Object* acroForm, bool displayOnly) {
    return quillon::generateFieldAppearance(annot, acroForm, displayOnly);
}

}  // namespace

RenderingEngine* popplerEngine() {
    // A function-local static is built on the first call, with thread-safe initialisation. Every
    // call returns this same instance.
    static PopplerEngine engine;
    return &engine;
}

}  // namespace quillon
