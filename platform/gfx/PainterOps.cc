#include "platform/gfx/PainterOps.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quillon::painter_ops {

namespace {

QColor colour(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

void fillRect(QPainter& p, int x, int y, int w, int h, uint32_t rgb) {
    if (w <= 0 || h <= 0) return;
    p.fillRect(x, y, w, h, colour(rgb));
}

void drawLine(QPainter& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
    // A one-pixel pen without antialiasing covers exactly the pixels from one
    // end to the other.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colour(rgb), 0));
    if (x0 == x1 && y0 == y1)
        p.drawPoint(x0, y0);
    else
        p.drawLine(x0, y0, x1, y1);
    p.restore();
}

void drawCenteredText(QPainter& p, int dpiY, int x, int y, int w, int h, const std::string& utf8,
                      const char* font, int points, uint32_t rgb) {
    // Fonts need the application object; without one there is no text.
    if (w <= 0 || h <= 0 || utf8.empty() || !qGuiApp) return;
    p.save();
    QFont f(QString::fromUtf8(font ? font : ""));
    f.setPixelSize(std::max(1, points * std::max(1, dpiY) / 72));
    p.setFont(f);
    p.setPen(colour(rgb));
    p.drawText(QRect(x, y, w, h), Qt::AlignCenter, QString::fromUtf8(utf8.c_str()));
    p.restore();
}

void drawBgrBitmap(QPainter& p, const unsigned char* data, int bw, int bh, int rowSize, int sx,
                   int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (!data || bw <= 0 || bh <= 0 || rowSize < bw * 3 || dw <= 0 || dh <= 0) return;
    sx = std::clamp(sx, 0, bw);
    sy = std::clamp(sy, 0, bh);
    sw = std::min(sw, bw - sx);
    sh = std::min(sh, bh - sy);
    if (sw <= 0 || sh <= 0) return;
    // Drawn pixel for pixel on a screen's worth of pixels, as the page area
    // draws its bitmaps: the part shown is turned into the painter's own
    // pixel format here, in one pass, which Qt then copies as it stands.
    // Handed over as BGR888, Qt converts it at every paint, and starts its
    // pool of threads to do so on the first. Larger parts (a printer's) keep
    // the path without a copy.
    constexpr int64_t kScreenPixels = int64_t{3840} * 2160;
    const QPaintDevice* device = p.device();
    const bool raster = device && (device->devType() == QInternal::Image ||
                                   device->devType() == QInternal::Widget ||
                                   device->devType() == QInternal::Pixmap);
    if (sw == dw && sh == dh && raster && int64_t{sw} * sh <= kScreenPixels) {
        QImage part(sw, sh, QImage::Format_RGB32);
        if (!part.isNull()) {
            for (int y = 0; y < sh; ++y) {
                const unsigned char* from =
                    data + static_cast<size_t>(sy + y) * static_cast<size_t>(rowSize) +
                    static_cast<size_t>(sx) * 3;
                auto* to = reinterpret_cast<uint32_t*>(part.scanLine(y));
                for (int x = 0; x < sw; ++x, from += 3)
                    to[x] = 0xff000000u | (uint32_t{from[2]} << 16) | (uint32_t{from[1]} << 8) |
                            uint32_t{from[0]};
            }
            p.drawImage(QPoint(dx, dy), part);
            return;
        }
    }
    // The bitmap's bytes are blue, green, red, as Qt's BGR888 reads them:
    // scaled where they are, without a copy or a swap of the channels (a
    // page at printing resolution is tens of megabytes).
    const QImage whole(data, bw, bh, rowSize, QImage::Format_BGR888);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(dx, dy, dw, dh), whole, QRect(sx, sy, sw, sh));
    p.restore();
}

}  // namespace quillon::painter_ops
