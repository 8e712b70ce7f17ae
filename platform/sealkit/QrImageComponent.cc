/*
 * Encodes the set text as a QR code in byte mode at error level M. It paints the code as black
 * modules on a white field with a margin, and writeGif turns that picture into the returned bytes.
 * Picture() yields nothing until Setup(1) and a GIF format have been given.
 */
#include "platform/sealkit/QrImageComponent.h"

#include <qrencode.h>

#include <memory>

#include "platform/sealkit/GifWriter.h"
#include "platform/sealkit/KitBytes.h"

namespace quillon {

int QrImageComponent::Setup(int mode) {
    // Any mode other than 1 leaves the component not ready, even if it was ready before.
    ready_ = mode == 1;
    return ready_ ? 1 : 0;
}

bool QrImageComponent::SetFormat(const std::string& format) {
    gif_ = format == "GIF" || format == "gif";
    return gif_;
}

std::string QrImageComponent::Picture(int) {
    if (!ready_ || !gif_ || text_.empty() || text_.size() > kMaxText) return {};
    // Byte mode: the text is 8-bit, and QR's other modes would misread it.
    std::unique_ptr<QRcode, FreeWith<QRcode_free>> code(
        QRcode_encodeData(static_cast<int>(text_.size()),
                          reinterpret_cast<const unsigned char*>(text_.data()), 0, QR_ECLEVEL_M));
    if (!code || code->width < 1) return {};
    // Example: a 21-module code gives 21 + 2 * 4 = 29 modules, and 29 * 4 = 116 pixels a side.
    const int modules = code->width + 2 * kMargin;
    RgbImage image;
    image.width = image.height = modules * kScale;
    image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 255);
    for (int my = 0; my < code->width; ++my) {
        for (int mx = 0; mx < code->width; ++mx) {
            // Bit 0 of each libqrencode module byte is set for a dark module; the picture starts
            // all white (255), so only dark modules are painted.
            if (!(code->data[my * code->width + mx] & 1)) continue;
            for (int dy = 0; dy < kScale; ++dy) {
                const int y = (my + kMargin) * kScale + dy;
                std::uint8_t* row = &image.rgb[static_cast<size_t>(y) * image.width * 3];
                for (int dx = 0; dx < kScale; ++dx) {
                    const int x = (mx + kMargin) * kScale + dx;
                    row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = 0;
                }
            }
        }
    }
    return writeGif(image);
}

}  // namespace quillon
