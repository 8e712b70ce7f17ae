// Barcode pictures: a QR code of the text, black modules on white, as GIF.

#include <gtest/gtest.h>
#include <qrencode.h>

#include <string>

#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/PictureReader.h"
#include "platform/sealkit/QrImageComponent.h"

namespace quillon {
namespace {

TEST(QrImageComponentTest, DrawsTheModulesOfTheTextAsGif) {
    QrImageComponent c;
    EXPECT_EQ(c.Picture(0), "");  // not set up
    EXPECT_EQ(c.Setup(1), 1);
    EXPECT_FALSE(c.SetFormat("PNG"));
    EXPECT_EQ(c.Picture(0), "");
    EXPECT_TRUE(c.SetFormat("GIF"));
    EXPECT_EQ(c.Picture(0), "");  // no text
    const std::string text = "Seal AA5B7A29CDE316F8-1 \xB9\xAB\xD5\xC2";
    c.SetText(text);
    const std::string gif = c.Picture(0);
    GifInfo info;
    ASSERT_TRUE(probeGif(gif, &info));
    RgbImage image;
    ASSERT_TRUE(readPicture(gif, &image));

    // The same symbol from the library itself, module by module.
    QRcode* code =
        QRcode_encodeData(static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
    ASSERT_NE(code, nullptr);
    const int k = QrImageComponent::kScale, m = QrImageComponent::kMargin;
    ASSERT_EQ(image.width, (code->width + 2 * m) * k);
    ASSERT_EQ(image.height, image.width);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            const bool dark = code->data[y * code->width + x] & 1;
            const size_t at =
                (static_cast<size_t>((y + m) * k + 1) * image.width + (x + m) * k + 1) * 3;
            ASSERT_EQ(image.rgb[at], dark ? 0 : 255) << x << "," << y;
        }
    }
    QRcode_free(code);
    EXPECT_EQ(image.rgb[0], 255);  // the margin is white

    c.SetText(std::string(QrImageComponent::kMaxText + 1, 'x'));
    EXPECT_EQ(c.Picture(0), "");
}

}  // namespace
}  // namespace quillon
