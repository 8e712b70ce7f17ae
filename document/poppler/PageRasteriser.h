#pragma once
// Renders our pages into bitmaps of the pipeline's pixel format, through one
// rasterising device kept for the document (its font cache survives from page
// to page and from edit to edit).

#include <cstdint>
#include <memory>

#include "document/PdfEngine.h"

class SplashOutputDev;

namespace quillon {

class Page;
class PopplerDocument;

class PageRasteriser {
  public:
    // doc must outlive the rasteriser.
    explicit PageRasteriser(PopplerDocument* doc);
    ~PageRasteriser();
    PageRasteriser(const PageRasteriser&) = delete;
    PageRasteriser& operator=(const PageRasteriser&) = delete;

    // The page at zoom percent of 72 dpi, turned by rotation (added to the
    // page's own). A page that would pass kMaxBitmapSide or kMaxBitmapBytes
    // at zoom is rendered whole at the largest zoom within them, and the
    // caller stretches the smaller bitmap when painting: every zoom the
    // canvas allows shows the page, at the cost of detail above the bound,
    // and the interface stays one bitmap a page. Null when zoom is not a
    // positive number, the page has no area or the library cannot read the
    // document. The caller holds the page's lock.
    RenderedBitmap* render(Page* page, double zoom, int rotation, AbortCheckFn abortCheck,
                           void* abortData, const PrintOptions* printOptions);

    // The pixel size of the page at zoom, turned: every pixel the page
    // touches.
    static void bitmapSize(const Page* page, double zoom, int rotation, int64_t* width,
                           int64_t* height);
    // The zoom a render at zoom is made at: zoom itself when the bitmap fits
    // the bound, else the largest zoom at which it does; 0 when no zoom
    // gives a bitmap (a page without area).
    static double zoomWithinBound(const Page* page, double zoom, int rotation);

  private:
    PopplerDocument* doc_;
    std::unique_ptr<::SplashOutputDev> device_;
};

}  // namespace quillon
