#include "document/poppler/PageRasteriser.h"

// clang-format off
#include <GfxFont.h>
#include <GfxState.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>
// clang-format on

#include <algorithm>
#include <cmath>

#include "document/Page.h"
#include "document/poppler/PageDrawer.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

namespace {

class RenderedBitmapSplash final : public RenderedBitmap {
  public:
    explicit RenderedBitmapSplash(SplashBitmap* bitmap) : bitmap_(bitmap) {}
    int getWidth() const override { return bitmap_->getWidth(); }
    int getHeight() const override { return bitmap_->getHeight(); }
    int getRowSize() const override { return bitmap_->getRowSize(); }
    const unsigned char* getData() const override { return bitmap_->getDataPtr(); }

  private:
    std::unique_ptr<SplashBitmap> bitmap_;
};

// The rasteriser reads every sample an image claims, even when its data ends
// long before: an image that claims billions of samples would keep a render
// busy for minutes. Such images are left out of the page.
constexpr int64_t kMaxImageSamples = 100'000'000;

// Page sizes are held below this many pixels a side before they are checked
// against the bound, so a hostile size times zoom stays a finite number.
constexpr double kSizeLimit = 1e12;
// Fitting a page into the bound converges in a round or two; this only stops
// a size that never settles.
constexpr int kMaxFitRounds = 16;
constexpr double kFitMargin = 0.9999;

// Three bytes a pixel, rows padded to four.
int64_t rowBytes(int64_t width) {
    return (width * 3 + 3) / 4 * 4;
}

bool imageTooLarge(int width, int height) {
    return width <= 0 || height <= 0 || int64_t{width} * height > kMaxImageSamples;
}

// A font the page draws from a font file installed on the system: neither
// embedded in the document nor made of the document's own glyph procedures.
bool needsInstalledFont(const ::GfxFont& font) {
    ::Ref embedded;
    return font.getType() != fontType3 && !font.getEmbeddedFontID(&embedded);
}

class BoundedSplashOutputDev final : public ::SplashOutputDev {
  public:
    BoundedSplashOutputDev(GlobalParams* params, SplashColorMode mode, int rowPad, bool reverse,
                           SplashColorPtr paper, bool bitmapTopDown)
        : ::SplashOutputDev(mode, rowPad, reverse, paper, bitmapTopDown), params_(params) {}

    // Every font a page selects passes here before the rasteriser looks for
    // its file: the display fonts are matched when the first one needs them.
    void updateFont(::GfxState* state) override {
        const std::shared_ptr<::GfxFont>& font = state->getFont();
        if (params_ && font && needsInstalledFont(*font)) params_->loadDisplayFonts();
        ::SplashOutputDev::updateFont(state);
    }

    void drawImageMask(::GfxState* state, ::Object* ref, ::Stream* str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override {
        if (imageTooLarge(width, height)) return;
        ::SplashOutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate,
                                         inlineImg);
    }
    void drawImage(::GfxState* state, ::Object* ref, ::Stream* str, int width, int height,
                   ::GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override {
        if (imageTooLarge(width, height)) return;
        ::SplashOutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate,
                                     maskColors, inlineImg);
    }
    void drawMaskedImage(::GfxState* state, ::Object* ref, ::Stream* str, int width, int height,
                         ::GfxImageColorMap* colorMap, bool interpolate, ::Stream* maskStr,
                         int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override {
        if (imageTooLarge(width, height) || imageTooLarge(maskWidth, maskHeight)) return;
        ::SplashOutputDev::drawMaskedImage(state, ref, str, width, height, colorMap, interpolate,
                                           maskStr, maskWidth, maskHeight, maskInvert,
                                           maskInterpolate);
    }
    void drawSoftMaskedImage(::GfxState* state, ::Object* ref, ::Stream* str, int width, int height,
                             ::GfxImageColorMap* colorMap, bool interpolate, ::Stream* maskStr,
                             int maskWidth, int maskHeight, ::GfxImageColorMap* maskColorMap,
                             bool maskInterpolate) override {
        if (imageTooLarge(width, height) || imageTooLarge(maskWidth, maskHeight)) return;
        ::SplashOutputDev::drawSoftMaskedImage(state, ref, str, width, height, colorMap,
                                               interpolate, maskStr, maskWidth, maskHeight,
                                               maskColorMap, maskInterpolate);
    }

  private:
    GlobalParams* params_;
};

}  // namespace

PageRasteriser::PageRasteriser(PopplerDocument* doc) : doc_(doc) {}

PageRasteriser::~PageRasteriser() {
    if (device_ && doc_) doc_->forgetDevice(device_.get());
}

void PageRasteriser::bitmapSize(const Page* page, double zoom, int rotation, int64_t* width,
                                int64_t* height) {
    const int rot = normalizeRotation(page->getRotate() + rotation);
    double w = page->getCropWidth() * zoom / 100.0;
    double h = page->getCropHeight() * zoom / 100.0;
    if (rot == 90 || rot == 270) std::swap(w, h);
    // Every pixel the page touches, as pdftoppm counts them: an A4 page of
    // 595.28 points is 596 pixels wide at 72 dpi.
    *width = static_cast<int64_t>(std::min(std::ceil(w), kSizeLimit));
    *height = static_cast<int64_t>(std::min(std::ceil(h), kSizeLimit));
}

double PageRasteriser::zoomWithinBound(const Page* page, double zoom, int rotation) {
    if (!page || !std::isfinite(zoom) || zoom <= 0) return 0;
    for (int round = 0; round < kMaxFitRounds; ++round) {
        int64_t w = 0, h = 0;
        bitmapSize(page, zoom, rotation, &w, &h);
        if (w < 1 || h < 1) return 0;
        const int64_t rowSize = rowBytes(w);
        if (w <= kMaxBitmapSide && h <= kMaxBitmapSide && rowSize <= kMaxBitmapBytes / h)
            return zoom;
        // The factor that brings the larger side, or the bytes, down to the
        // bound; a hair less, since the sides are rounded up.
        const double bySide =
            static_cast<double>(kMaxBitmapSide) / static_cast<double>(std::max(w, h));
        const double byBytes = std::sqrt(static_cast<double>(kMaxBitmapBytes) /
                                         (static_cast<double>(rowSize) * static_cast<double>(h)));
        zoom *= std::min({bySide, byBytes, 1.0}) * kFitMargin;
    }
    return 0;
}

RenderedBitmap* PageRasteriser::render(Page* page, double zoom, int rotation,
                                       AbortCheckFn abortCheck, void* abortData,
                                       const PrintOptions* printOptions) {
    if (!doc_ || !page) return nullptr;
    const double fitted = zoomWithinBound(page, zoom, rotation);
    if (fitted <= 0) return nullptr;
    int64_t w = 0, h = 0;
    bitmapSize(page, fitted, rotation, &w, &h);
    if (!device_) {
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 0xFF;
        device_ = std::make_unique<BoundedSplashOutputDev>(doc_->params(), splashModeBGR8, 4, false,
                                                           paper, true);
        device_->setFontAntialias(true);
        device_->setVectorAntialias(true);
    }
    const double dpi = fitted * 72.0 * 0.01;
    if (!drawPage(doc_, page, device_.get(),
                  {.hDPI = dpi,
                   .vDPI = dpi,
                   .rotate = rotation,
                   .sliceX = 0,
                   .sliceY = 0,
                   .sliceW = static_cast<int>(w),
                   .sliceH = static_cast<int>(h),
                   .abortCheck = abortCheck,
                   .abortData = abortData,
                   .printOptions = printOptions}))
        return nullptr;
    SplashBitmap* bitmap = device_->takeBitmap();
    return bitmap ? new RenderedBitmapSplash(bitmap) : nullptr;
}

}  // namespace quillon
