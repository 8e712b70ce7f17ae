#pragma once
// What the document asks of the rendering engine, the binding to the PDF
// library (document/poppler/): drawing pages into bitmaps and reading their
// links (a PageRenderer for each open document), the text of pages (a
// TextSource), the pixels of an image, and the few edits that need the
// library's fonts and colour spaces. The document opens, edits and saves
// without it; whoever opens a document hands it the engine (a program gets
// it from the binding's startEngine), and a document opened without one
// draws nothing, has no text and refuses those edits.

#include <memory>
#include <vector>

#include "document/PdfEngine.h"

namespace quillon {

class Annot;
class GString;
class Object;
class PDFDoc;
class Page;
class TextSource;

// Draws the pages of one open document. Kept for as long as the document is
// open, so what it learnt of the document (its fonts) serves every page.
class PageRenderer {
  public:
    virtual ~PageRenderer() = default;

    // As PdfEngine::renderBitmap, for one of the document's pages; takes
    // the page's lock while it draws.
    virtual RenderedBitmap* renderBitmap(Page* page, double zoom, int rotation,
                                         AbortCheckFn abortCheck, void* abortData,
                                         const PrintOptions* printOptions) = 0;
    // The page's links, made on first use and kept with the page; null when
    // the engine cannot read the document.
    virtual const PageLinks* getLinks(Page* page) = 0;

  protected:
    PageRenderer() = default;
    PageRenderer(const PageRenderer&) = default;
    PageRenderer& operator=(const PageRenderer&) = default;
};

// An image's pixels: rows top-down, red, green and blue bytes a pixel.
struct RgbPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

class RenderingEngine {
  public:
    virtual ~RenderingEngine() = default;

    // The renderer of doc's pages; null when the engine cannot read it. doc
    // outlives the renderer.
    virtual std::unique_ptr<PageRenderer> makeRenderer(PDFDoc* doc) = 0;
    // The text of pages; lives as long as the engine.
    virtual TextSource* getTextSource() = 0;
    // The pixels of an image XObject (its stream object, decoded through
    // its colour space); false when it is no image the engine can read or
    // it has more than maxPixels pixels.
    virtual bool readImage(Object* image, int64_t maxPixels, RgbPixels* out) = 0;

    // ---- Edits that need the library's fonts and colour spaces ----------
    // (Page::addTextWatermark, Page::convertToGray and
    // Annot::generateFieldAppearance, which say what they do, call these.)
    virtual bool addTextWatermark(Page* page, double x, double y, const GString* text, int opacity,
                                  int size, int angle, bool back) = 0;
    virtual bool convertToGray(Page* page) = 0;
    virtual int generateFieldAppearance(Annot* annot, Object* acroForm, bool displayOnly) = 0;

  protected:
    RenderingEngine() = default;
    RenderingEngine(const RenderingEngine&) = default;
    RenderingEngine& operator=(const RenderingEngine&) = default;
};

}  // namespace quillon
