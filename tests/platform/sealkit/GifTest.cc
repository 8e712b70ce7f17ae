// GIF pictures: what the kit writes decodes to the same pixels (with giflib
// and with Qt), and the probe refuses damaged and oversized pictures.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <string>

#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/GifWriter.h"
#include "platform/sealkit/PictureReader.h"

namespace quillon {
namespace {

// A pixel's colour depends only on its linear index modulo colours, so at most that many distinct
// RGB values appear. With w 37 and colours 3, pixel (4,1) has index 41, so c is 2 and its RGB is
// 2, 253, 14.
RgbImage gradient(int w, int h, int colours) {
    RgbImage image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int c = (x + y * w) % colours;
            image.rgb.push_back(static_cast<std::uint8_t>(c));
            image.rgb.push_back(static_cast<std::uint8_t>(255 - c));
            image.rgb.push_back(static_cast<std::uint8_t>((c * 7) & 255));
        }
    }
    return image;
}

// The string giflib reads through readFromString, and the position reached in it.
struct Source {
    const std::string* bytes;
    size_t pos = 0;
};

// Copies up to n bytes from the current position and advances it; near the end it returns fewer
// bytes, down to 0, so pos never passes the string's size.
int readFromString(GifFileType* gif, GifByteType* out, int n) {
    auto* s = static_cast<Source*>(gif->UserData);
    int k = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), s->bytes->size() - s->pos));
    std::memcpy(out, s->bytes->data() + s->pos, static_cast<size_t>(k));
    s->pos += static_cast<size_t>(k);
    return k;
}

// The pixels giflib decodes, as RGB.
RgbImage decodeWithGiflib(const std::string& bytes) {
    Source source{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readFromString, &error);
    RgbImage out;
    if (!gif) return out;
    // Only a single-frame picture is decoded; otherwise out keeps width and height 0 and has no
    // pixels.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's local colour table takes precedence over the global one.
        const ColorMapObject* map =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        out.width = frame.ImageDesc.Width;
        out.height = frame.ImageDesc.Height;
        for (int i = 0; i < out.width * out.height; ++i) {
            // RasterBits holds one palette index per pixel, row by row.
            const GifColorType& c = map->Colors[frame.RasterBits[i]];
            out.rgb.insert(out.rgb.end(), {c.Red, c.Green, c.Blue});
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

TEST(GifWriterTest, FewColoursAreKeptExactly) {
    // These colour counts all fit one GIF palette of at most 256 entries, so the pixels must come
    // back exactly through giflib and through readPicture.
    for (int colours : {1, 2, 3, 200, 256}) {
        SCOPED_TRACE(colours);
        RgbImage image = gradient(37, 21, colours);
        std::string gif = writeGif(image);
        ASSERT_FALSE(gif.empty());
        GifInfo info;
        ASSERT_TRUE(probeGif(gif, &info));
        EXPECT_EQ(info.width, 37);
        EXPECT_EQ(info.height, 21);
        EXPECT_EQ(info.frames, 1);
        RgbImage back = decodeWithGiflib(gif);
        EXPECT_EQ(back.rgb, image.rgb);
        RgbImage throughQt;
        ASSERT_TRUE(readPicture(gif, &throughQt));
        EXPECT_EQ(throughQt.rgb, image.rgb);
    }
}

TEST(GifWriterTest, ManyColoursAreReducedButKeepTheSize) {
    RgbImage image;
    image.width = 64;
    image.height = 64;
    for (int i = 0; i < 64 * 64; ++i) {
        image.rgb.insert(image.rgb.end(), {static_cast<std::uint8_t>(i & 255),
                                           static_cast<std::uint8_t>((i >> 4) & 255),
                                           static_cast<std::uint8_t>((i * 3) & 255)});
    }
    // All 4096 pixels have distinct colours, more than one palette holds, so only the size is
    // checked.
    std::string gif = writeGif(image);
    RgbImage back = decodeWithGiflib(gif);
    ASSERT_EQ(back.width, 64);
    ASSERT_EQ(back.height, 64);
    // An empty image gives an empty string.
    EXPECT_EQ(writeGif(RgbImage{}), "");
}

TEST(GifProbeTest, RefusesDamagedAndOversizedPictures) {
    const std::string good = writeGif(gradient(10, 8, 4));
    GifInfo info;
    ASSERT_TRUE(probeGif(good, &info));

    // Returns a copy of good with bytes overwritten starting at offset at.
    auto patched = [&good](size_t at, std::initializer_list<unsigned char> bytes) {
        std::string s = good;
        for (unsigned char b : bytes) s[at++] = static_cast<char>(b);
        return s;
    };
    // The first image descriptor follows the header, the screen and the
    // global colour table of 4 entries.
    const size_t image = 6 + 7 + 4 * 3;
    ASSERT_EQ(static_cast<unsigned char>(good[image]), 0x2C);
    // The screen width is little-endian at offset 6, so bytes 0x01 0x20 give 0x2001. In the image
    // descriptor, width sits at offset 5, height at 7 and the LZW minimum code size at 10; 12
    // exceeds the largest size GIF allows. An image width of 11 exceeds the 10-pixel screen, and
    // 0x99 replaces the image separator.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a GIF", "PNG\x0d\x0a\x1a\x0a" + good.substr(6)},
        {"truncated in the data", good.substr(0, good.size() - 4)},
        {"without trailer", good.substr(0, good.size() - 1)},
        {"zero width", patched(6, {0, 0})},
        {"wider than the bound", patched(6, {0x01, 0x20})},  // 8193
        {"image beyond the screen", patched(image + 5, {11, 0})},
        {"image of zero height", patched(image + 7, {0, 0})},
        {"bad code size", patched(image + 10, {12})},
        {"unknown block", patched(image, {0x99})},
        {"no image", good.substr(0, image) + ";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(probeGif(c.bytes, &info));
        // A refused probe leaves width at 0.
        EXPECT_EQ(info.width, 0);
    }
    // The optional bound admits a dimension equal to it: width 10 passes with a bound of 10 and
    // fails with 9.
    EXPECT_TRUE(probeGif(good, &info, 10));
    EXPECT_FALSE(probeGif(good, &info, 9));
}

TEST(PictureReaderTest, FlattensTransparencyOntoWhiteAndBoundsTheSize) {
    // An opaque pixel, a fully transparent one and a half-transparent black one, saved as PNG
    // through Qt.
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(200, 10, 20, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(2, 0, qRgba(0, 0, 0, 128));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const std::string bytes(png.constData(), static_cast<size_t>(png.size()));
    RgbImage out;
    ASSERT_TRUE(readPicture(bytes, &out));
    ASSERT_EQ(out.width, 3);
    // Transparency is blended onto white: alpha 0 gives white, and black at alpha 128 gives
    // 255·(255−128)/255 = 127 per channel.
    EXPECT_EQ(out.rgb, (std::vector<std::uint8_t>{200, 10, 20, 255, 255, 255, 127, 127, 127}));
    // A bound of 2 is below the width of 3, so the picture is refused.
    EXPECT_FALSE(readPicture(bytes, &out, 2));
    EXPECT_FALSE(readPicture("not a picture at all", &out));
    // A failed read leaves out invalid.
    EXPECT_FALSE(out.valid());
}

}  // namespace
}  // namespace quillon
