#pragma once
// Renders pages of a bridged document into bitmaps of the pipeline's pixel
// format, through one rasterising device kept for the document (its font
// cache survives from page to page).

#include <memory>

#include "document/PdfEngine.h"

class SplashOutputDev;

namespace quillon {

class PopplerDocument;

class PageRasteriser {
  public:
    // doc must outlive the rasteriser.
    explicit PageRasteriser(PopplerDocument* doc);
    ~PageRasteriser();
    PageRasteriser(const PageRasteriser&) = delete;
    PageRasteriser& operator=(const PageRasteriser&) = delete;

    // Page from 1; zoom in percent of 72 dpi; rotation added to the page's
    // own. Null when the page is not there, the device cannot be made or the
    // bitmap would exceed kMaxBitmapSide / kMaxBitmapBytes.
    RenderedBitmap* render(int page, double zoom, int rotation, AbortCheckFn abortCheck,
                           void* abortData, const PrintOptions* printOptions);

    // The pixel size a render would have; false when the page is not there.
    bool bitmapSize(int page, double zoom, int rotation, int64_t* width, int64_t* height);

  private:
    PopplerDocument* doc_;
    std::unique_ptr<::SplashOutputDev> device_;
};

}  // namespace quillon
