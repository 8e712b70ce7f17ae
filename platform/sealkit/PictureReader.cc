/*
 * Decodes PNG, GIF or JPEG bytes with Qt into an RgbImage and flattens any transparency onto
 * white. Input is refused before decoding when it is empty, too large, of another format, or
 * declares a side outside 1..maxSide. The decoded image is checked again, then converted to 32-bit
 * ARGB so that every row can be read as QRgb values.
 */
#include "platform/sealkit/PictureReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace quillon {

bool readPicture(std::string_view bytes, RgbImage* out, int maxSide) {
    *out = RgbImage{};
    if (bytes.empty() || bytes.size() > kMaxSealPictureBytes) return false;
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // The format is sniffed from the bytes themselves by the reader, not taken from any name.
    if (format != "png" && format != "gif" && format != "jpeg" && format != "jpg") return false;
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > maxSide ||
        size.height() > maxSide) {
        return false;
    }
    QImage image = reader.read();
    // The header's size is only what the file claims, so the decoded image is measured again.
    if (image.isNull() || image.width() > maxSide || image.height() > maxSide) return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    out->width = image.width();
    out->height = image.height();
    out->rgb.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height) * 3);
    size_t o = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            // Over white: c * a + 255 * (1 - a).
            auto over = [a](int c) {
                // Example: a black pixel at half alpha (c = 0, a = 128) gives (0 + 255 * 127) /
                // 255 = 127, mid grey; a = 255 keeps c as it is, and a = 0 gives white.
                return static_cast<std::uint8_t>((c * a + 255 * (255 - a)) / 255);
            };
            out->rgb[o++] = over(qRed(p));
            out->rgb[o++] = over(qGreen(p));
            out->rgb[o++] = over(qBlue(p));
        }
    }
    return true;
}

}  // namespace quillon
