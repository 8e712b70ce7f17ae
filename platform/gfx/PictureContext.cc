/*
 * Paints into a white RGB32 QImage. Each drawing call opens a QPainter on the image through
 * Impl::paint, passes it to the shared painter_ops, and ends it when the call returns. invertRect,
 * copyArea and pixel work on the pixels directly, while encodePng and image expose the result. A
 * size of 0 or less leaves a null image, on which drawing, copying and encoding do nothing or
 * fail.
 */
#include "platform/gfx/PictureContext.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "platform/gfx/PainterOps.h"
#include "platform/gfx/Picture.h"

namespace quillon {

struct PictureContext::Impl {
    QImage image;
    int dpi = 96;
    // Each drawing call paints and ends, so the image can be read between
    // calls.
    template <typename F>
    void paint(F f) {
        // A painter cannot begin on a null image, so nothing is painted.
        if (image.isNull()) return;
        // The painter ends when p goes out of scope at the end of the call.
        QPainter p(&image);
        f(p);
    }
};

PictureContext::PictureContext(int width, int height, int dpi) : impl_(std::make_unique<Impl>()) {
    if (width > 0 && height > 0) {
        impl_->image = QImage(width, height, QImage::Format_RGB32);
        impl_->image.fill(Qt::white);
    }
    // The dpi is at least 1 (0 or below becomes 1); drawCenteredText uses it to turn font points
    // into pixels.
    impl_->dpi = std::max(1, dpi);
}

PictureContext::~PictureContext() = default;

int PictureContext::width() const {
    return impl_->image.width();
}

int PictureContext::height() const {
    return impl_->image.height();
}

int PictureContext::dpiX() const {
    return impl_->dpi;
}

int PictureContext::dpiY() const {
    return impl_->dpi;
}

void PictureContext::fillRect(int x, int y, int w, int h, uint32_t rgb) {
    impl_->paint([&](QPainter& p) { painter_ops::fillRect(p, x, y, w, h, rgb); });
}

void PictureContext::drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) {
    impl_->paint([&](QPainter& p) { painter_ops::drawLine(p, x0, y0, x1, y1, rgb); });
}

void PictureContext::drawCenteredText(int x, int y, int w, int h, const std::string& utf8,
                                      const char* font, int points, uint32_t rgb) {
    impl_->paint([&](QPainter& p) {
        painter_ops::drawCenteredText(p, impl_->dpi, x, y, w, h, utf8, font, points, rgb);
    });
}

void PictureContext::drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int sx,
                                   int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    impl_->paint([&](QPainter& p) {
        painter_ops::drawBgrBitmap(p, data, bw, bh, rowSize, sx, sy, sw, sh, dx, dy, dw, dh);
    });
}

void PictureContext::invertRect(int x, int y, int w, int h) {
    QImage& image = impl_->image;
    // The rectangle is clipped to the image, and a negative w or h counts as 0; for example, x -5
    // with w 10 on a 100-wide image covers columns 0..4.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(image.width(), x + std::max(0, w));
    const int y1 = std::min(image.height(), y + std::max(0, h));
    for (int row = y0; row < y1; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        // XOR flips the RGB bits and leaves the top byte alone, so inverting the same rectangle
        // twice restores it.
        for (int col = x0; col < x1; ++col) line[col] ^= 0x00FFFFFF;
    }
}

bool PictureContext::copyArea(int x, int y, int w, int h, Picture* out) {
    const QImage& image = impl_->image;
    // A rectangle partly outside the image copies only the part inside.
    const QRect area = QRect(x, y, w, h).intersected(image.rect());
    if (!out || area.isEmpty()) return false;
    Picture copy(area.width(), area.height());
    for (int row = 0; row < area.height(); ++row)
        for (int col = 0; col < area.width(); ++col)
            copy.setPixel(col, row, image.pixel(area.x() + col, area.y() + row) | 0xFF000000u);
    *out = std::move(copy);
    return true;
}

uint32_t PictureContext::pixel(int x, int y) const {
    if (!impl_->image.valid(x, y)) return 0;
    // The mask drops the top byte, leaving 0xRRGGBB.
    return impl_->image.pixel(x, y) & 0xFFFFFFu;
}

const QImage& PictureContext::image() const {
    return impl_->image;
}

bool PictureContext::encodePng(std::string* out) const {
    if (!out || impl_->image.isNull()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !impl_->image.save(&buffer, "PNG")) return false;
    out->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

}  // namespace quillon
