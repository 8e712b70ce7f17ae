#pragma once
// Seal pictures made for the tests, in each file format a seal picture may
// come in. PNG, JPEG and BMP are written by the graphics library, GIF (which
// it cannot write) by the seal kit's writer.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string>

#include "platform/sealkit/GifWriter.h"

namespace quillon::test {

// A w x h picture: the left half red, the right half blue, on a white
// one-pixel border.
inline QImage twoColourImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) image.setPixel(x, y, x < w / 2 ? 0xFFFF0000u : 0xFF0000FFu);
    return image;
}

// The bytes of a picture file of that format ("PNG", "JPG", "BMP", "GIF"),
// with dpi dots per inch stored where the format keeps a resolution.
inline std::string pictureFile(const QImage& source, const char* format, int dpi = 96) {
    if (std::string(format) == "GIF") {
        RgbImage rgb;
        rgb.width = source.width();
        rgb.height = source.height();
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QRgb p = source.pixel(x, y);
                rgb.rgb.push_back(static_cast<std::uint8_t>(qRed(p)));
                rgb.rgb.push_back(static_cast<std::uint8_t>(qGreen(p)));
                rgb.rgb.push_back(static_cast<std::uint8_t>(qBlue(p)));
            }
        }
        return writeGif(rgb);
    }
    QImage image = source;
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

}  // namespace quillon::test
