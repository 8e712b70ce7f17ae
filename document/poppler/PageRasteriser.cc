#include "document/poppler/PageRasteriser.h"

// clang-format off
#include <PDFDoc.h>
#include <Page.h>
#include <Annot.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>
// clang-format on

#include <cmath>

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

bool imageTooLarge(int width, int height) {
    return width <= 0 || height <= 0 || int64_t{width} * height > kMaxImageSamples;
}

class BoundedSplashOutputDev final : public ::SplashOutputDev {
  public:
    using ::SplashOutputDev::SplashOutputDev;

    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override {
        if (imageTooLarge(width, height)) return;
        ::SplashOutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate,
                                         inlineImg);
    }
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override {
        if (imageTooLarge(width, height)) return;
        ::SplashOutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate,
                                     maskColors, inlineImg);
    }
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                         int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override {
        if (imageTooLarge(width, height) || imageTooLarge(maskWidth, maskHeight)) return;
        ::SplashOutputDev::drawMaskedImage(state, ref, str, width, height, colorMap, interpolate,
                                           maskStr, maskWidth, maskHeight, maskInvert,
                                           maskInterpolate);
    }
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                             int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap,
                             bool maskInterpolate) override {
        if (imageTooLarge(width, height) || imageTooLarge(maskWidth, maskHeight)) return;
        ::SplashOutputDev::drawSoftMaskedImage(state, ref, str, width, height, colorMap,
                                               interpolate, maskStr, maskWidth, maskHeight,
                                               maskColorMap, maskInterpolate);
    }
};

}  // namespace

int normalizeRotation(int angle) {
    angle %= 360;
    if (angle < 0) angle += 360;
    return angle;
}

bool isValidRotation(int angle) {
    angle = normalizeRotation(angle);
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

PageRasteriser::PageRasteriser(PopplerDocument* doc) : doc_(doc) {}

PageRasteriser::~PageRasteriser() {
    if (device_ && doc_) doc_->forgetDevice(device_.get());
}

bool PageRasteriser::bitmapSize(int page, double zoom, int rotation, int64_t* width,
                                int64_t* height) {
    std::lock_guard<PopplerDocument> g(*doc_);
    if (!doc_->refresh() || page < 1 || page > doc_->doc()->getNumPages()) return false;
    ::Page* p = doc_->doc()->getPage(page);
    if (!p) return false;
    const double dpi = zoom * 72.0 * 0.01;
    const int rot = normalizeRotation(p->getRotate() + rotation);
    double w = p->getCropWidth() * dpi / 72.0;
    double h = p->getCropHeight() * dpi / 72.0;
    if (rot == 90 || rot == 270) std::swap(w, h);
    // Every pixel the page touches, as pdftoppm counts them: an A4 page of
    // 595.28 points is 596 pixels wide at 72 dpi.
    const double limit = 1e12;
    *width = static_cast<int64_t>(std::min(std::ceil(w), limit));
    *height = static_cast<int64_t>(std::min(std::ceil(h), limit));
    return true;
}

RenderedBitmap* PageRasteriser::render(int page, double zoom, int rotation, AbortCheckFn abortCheck,
                                       void* abortData, const PrintOptions* printOptions) {
    if (!doc_ || !std::isfinite(zoom) || zoom <= 0) return nullptr;
    std::lock_guard<PopplerDocument> g(*doc_);
    int64_t w = 0, h = 0;
    if (!bitmapSize(page, zoom, rotation, &w, &h)) return nullptr;
    // Three bytes a pixel, rows padded to four.
    const int64_t rowSize = (w * 3 + 3) / 4 * 4;
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide || rowSize > kMaxBitmapBytes / h)
        return nullptr;
    if (!device_) {
        SplashColor paper;
        paper[0] = paper[1] = paper[2] = 0xFF;
        device_ = std::make_unique<BoundedSplashOutputDev>(splashModeBGR8, 4, false, paper, true);
        device_->setFontAntialias(true);
        device_->setVectorAntialias(true);
    }
    const double dpi = zoom * 72.0 * 0.01;
    // A print job skips the annotations without the print flag (the
    // library's printing mode), unless its filter asks for the screen's.
    const bool printing =
        printOptions && printOptions->printing == 1 && printOptions->annotFilter != 0;
    if (!doc_->displayPageSlice(device_.get(), page, dpi, dpi, rotation, false, true, printing, 0,
                                0, static_cast<int>(w), static_cast<int>(h), abortCheck, abortData))
        return nullptr;
    SplashBitmap* bitmap = device_->takeBitmap();
    return bitmap ? new RenderedBitmapSplash(bitmap) : nullptr;
}

}  // namespace quillon
