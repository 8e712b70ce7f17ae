// Pictures loaded from the bytes of each format the dialogs and seals use,
// with a format asked for or told by the bytes, pixel access, transparency
// by the bottom-left colour, and copies that keep to themselves. Loading
// needs no application object.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Picture.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Pixels read as 0xAARRGGBB, so opaque colours carry 0xFF in the top byte.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// A 2 x 1 GIF: a red and a blue pixel (LZW codes clear, 0, 1, end).
const char kGifBytes[] =
    "GIF89a\x02\x00\x01\x00\x80\x00\x00"
    "\xff\x00\x00\x00\x00\xff"
    "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00"
    "\x02\x02\x44\x0a\x00\x3b";
// The bytes hold nulls, so the length is given explicitly; sizeof also counts the literal's
// closing null, which is dropped.
const std::string kGif(kGifBytes, sizeof kGifBytes - 1);

// A 24-bit BMP of the given rows (top first) of 0xRRGGBB pixels.
std::string bmp(const std::vector<std::vector<uint32_t>>& rows) {
    // Rows must not be empty and every row must be as wide as the first; rows[0] is read without a
    // check.
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    // Each BMP row is padded to a multiple of 4 bytes: for w = 2, 6 bytes round up to 8.
    const int rowSize = (w * 3 + 3) & ~3;
    std::string data;
    // BMP stores the bottom row first, so the given rows are walked from last to first, each pixel
    // written blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (uint32_t p : rows[static_cast<size_t>(y)]) {
            row += static_cast<char>(p & 0xFF);
            row += static_cast<char>((p >> 8) & 0xFF);
            row += static_cast<char>((p >> 16) & 0xFF);
        }
        row.resize(static_cast<size_t>(rowSize), '\0');
        data += row;
    }
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    // 54 is the 14-byte file header plus the 40-byte info header, with the pixel data right after
    // them.
    const auto size = static_cast<uint32_t>(54 + data.size());
    // In order: signature, file size, reserved, data offset, info header size, width, a positive
    // height for bottom-up rows, one plane, 24 bits per pixel, no compression, data size, the two
    // resolutions and two zero palette counts.
    return "BM" + le(size, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(static_cast<uint32_t>(w), 4) +
           le(static_cast<uint32_t>(h), 4) + le(1, 2) + le(24, 2) + le(0, 4) +
           le(static_cast<uint32_t>(data.size()), 4) + le(2835, 4) + le(2835, 4) + le(0, 4) +
           le(0, 4) + data;
}

// An RGBA PNG of one row of 0xAARRGGBB pixels.
std::string png(const std::vector<uint32_t>& row) {
    auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // A chunk is its big-endian body length, type, body, then a CRC-32 over type and body
    // together.
    auto chunk = [&](const std::string& type, const std::string& body) {
        const std::string typed = type + body;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        return be(static_cast<uint32_t>(body.size())) + typed + be(static_cast<uint32_t>(crc));
    };
    // The one scanline starts with its filter byte, then each pixel reordered from 0xAARRGGBB into
    // R, G, B, A.
    std::string raw(1, '\0');  // filter none
    for (uint32_t p : row) {
        raw += static_cast<char>(p >> 16);
        raw += static_cast<char>(p >> 8);
        raw += static_cast<char>(p);
        raw += static_cast<char>(p >> 24);
    }
    // compress needs a buffer of at least compressBound bytes and sets size to the bytes it wrote,
    // which the resize keeps.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    packed.resize(size);
    // Width, height 1, bit depth 8, colour type 6 for RGBA, then zero compression, filter and
    // interlace methods.
    const std::string header =
        be(static_cast<uint32_t>(row.size())) + be(1) + "\x08\x06" + std::string(3, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

std::string resource(const char* file) {
    return test::readFile(test::sourceDir() / "resources/pictures" / file);
}

// Each colour channel within tolerance (JPEG is lossy).
bool near(uint32_t a, uint32_t b, int tolerance) {
    // The shift of 24 compares alpha as well.
    for (int shift : {0, 8, 16, 24}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

TEST(Picture, LoadsEachFormatFromItsBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;  // asked for; null: told by the bytes
        int width, height;
        uint32_t first, last;  // top-left and bottom-right pixels
    };
    // The JPEG band gives 0 for first and last, which skips the exact pixel checks below. The
    // BMP's white comes back opaque as 0xFFFFFFFF, while the PNG keeps its alpha, even the wholly
    // transparent blue.
    const std::vector<Case> cases = {
        {"GIF", kGif, nullptr, 2, 1, kRed, kBlue},
        {"GIF asked for", kGif, "gif", 2, 1, kRed, kBlue},
        {"BMP", bmp({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}), "BMP", 2, 2, kRed, 0xFFFFFFFF},
        {"PNG with alpha", png({0x80FF0000, 0x000000FF}), "PNG", 2, 1, 0x80FF0000, 0x000000FF},
        {"JPEG header band", resource("FORMHEADBMP.jpg"), "JPEG", 507, 22, 0, 0},
        {"bitmap resource", resource("CERSUCCES.bmp"), "BMP", 32, 32, 0xFFFF00FF, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        ASSERT_TRUE(p.loadFromBytes(c.bytes.data(), c.bytes.size(), c.format));
        EXPECT_FALSE(p.isNull());
        EXPECT_EQ(p.width(), c.width);
        EXPECT_EQ(p.height(), c.height);
        if (c.first || c.last) {
            EXPECT_EQ(p.pixel(0, 0), c.first);
            EXPECT_EQ(p.pixel(c.width - 1, c.height - 1), c.last);
        }
    }
}

TEST(Picture, TheHeaderBandDecodesAsItWasDrawn) {
    // The band is blue, darker at the left, with a light line along its foot
    // (scripts/make_pictures.py).
    const std::string jpeg = resource("FORMHEADBMP.jpg");
    Picture p;
    ASSERT_TRUE(p.loadFromBytes(jpeg.data(), jpeg.size(), "JPEG"));
    EXPECT_TRUE(near(p.pixel(0, 5), 0xFF143C78, 8)) << std::hex << p.pixel(0, 5);
    EXPECT_TRUE(near(p.pixel(506, 5), 0xFF5096DC, 8)) << std::hex << p.pixel(506, 5);
    EXPECT_TRUE(near(p.pixel(250, 21), 0xFFC8DCF0, 8)) << std::hex << p.pixel(250, 21);
}

TEST(Picture, BytesOfAnotherKindLeaveThePictureAsItWas) {
    const std::string gif = kGif;
    const std::string jpeg = resource("FORMHEADBMP.jpg");
    Picture p;
    // With no format given, the GIF is told by its bytes; each failed load below must leave this 2
    // x 1 picture and its red first pixel.
    ASSERT_TRUE(p.loadFromBytes(gif.data(), gif.size()));
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"JPEG asked for as a bitmap", jpeg, "BMP"},
        {"a format no one knows", gif, "TIFF"},
        {"cut short", jpeg.substr(0, 20), nullptr},
        {"no picture", "plain text, no picture", nullptr},
        {"nothing", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(p.loadFromBytes(c.bytes.data(), c.bytes.size(), c.format));
        EXPECT_EQ(p.width(), 2);
        EXPECT_EQ(p.pixel(0, 0), kRed);
    }
    // A null pointer with a nonzero size fails too.
    EXPECT_FALSE(p.loadFromBytes(nullptr, 10));
    EXPECT_TRUE(Picture().isNull());
    EXPECT_EQ(Picture().width(), 0);
}

TEST(Picture, PixelsCopiesAndTransparency) {
    Picture p(3, 2);
    EXPECT_EQ(p.width(), 3);
    // A new picture's pixels are all zero.
    EXPECT_EQ(p.pixel(2, 1), 0u);
    p.setPixel(0, 1, kRed);  // the bottom-left pixel: the transparent colour
    p.setPixel(1, 0, kRed);
    p.setPixel(2, 0, kBlue);
    p.setPixel(9, 9, kBlue);  // outside: nothing
    EXPECT_EQ(p.pixel(9, 9), 0u);
    // Negative coordinates read as zero, as those past the edge do.
    EXPECT_EQ(p.pixel(-1, 0), 0u);

    // The copy keeps to itself: writing to it leaves the original's pixel unchanged.
    Picture copy = p;
    copy.setPixel(2, 0, kRed);
    EXPECT_EQ(p.pixel(2, 0), kBlue);
    EXPECT_EQ(copy.pixel(2, 0), kRed);

    // Every pixel equal to the bottom-left red becomes zero, both that corner and the red at (1,
    // 0), while blue stays and the copy keeps its red.
    p.makeTransparent();
    EXPECT_EQ(p.pixel(0, 1), 0u);
    EXPECT_EQ(p.pixel(1, 0), 0u);
    EXPECT_EQ(p.pixel(2, 0), kBlue);
    EXPECT_EQ(copy.pixel(1, 0), kRed);

    Picture moved = std::move(copy);
    EXPECT_EQ(moved.pixel(1, 0), kRed);
    // Zero width makes a picture null whatever its height.
    EXPECT_TRUE(Picture(0, 5).isNull());
    Picture empty;
    // On an empty picture this changes nothing.
    empty.makeTransparent();
    EXPECT_TRUE(empty.isNull());
}

}  // namespace
}  // namespace quillon
