// Seal-bitmap watermarking.

#include "seals/place/Printmarkunit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"

namespace quillon {

namespace {

// Colours here are 0xRRGGBB with the alpha byte kept apart; kOpaque is or-ed in only when a pixel
// is written back to a Picture.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOpaque = 0xFF000000u;

// The mark's font; a font of the system that writes Chinese stands in when
// it is missing.
constexpr const char* kMarkFont = "黑体";
constexpr int kMarkStartPoints = 32;
// Extra space between the lines of the mark, in pixels.
constexpr int kLineGap = 8;
// The lines start up to this many pixels further left, at random.
constexpr int kLineShift = 64;
constexpr int kLineLeft = 33;

int red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
// Each channel is masked to one byte, so a value past 255 or below 0 wraps (256 gives 0, -1 gives
// 255); MarkPixel relies on this for its modulo-256 arithmetic.
uint32_t rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           static_cast<uint32_t>(b & 0xFF);
}

// Points to pixels at the screen's 96 dots per inch.
int pointsToPixels(int points) {
    // Adding 36, half of 72, rounds to the nearest pixel: 32 points give (3072 + 36) / 72 = 43
    // pixels, where plain division would give 42.
    return (points * 96 + 36) / 72;
}

void measure(const std::string& text, int points, int* cx, int* cy) {
    Picture::measureText(text, kMarkFont, pointsToPixels(points), cx, cy);
}

// The mask stretched over the bitmap's size, split into black and white,
// inverted when black is the larger part: black marks where to change.
Picture splitMask(const Picture& bitmap, const Picture& mask) {
    Picture work = mask.scaled(bitmap.width(), bitmap.height());
    long dark = 0, light = 0;
    for (int y = 0; y < work.height(); ++y) {
        for (int x = 0; x < work.width(); ++x) {
            const uint32_t p = work.pixel(x, y);
            // Weighted gray level of the scaled mask pixel; each pixel is counted as dark or light
            // while it is replaced by pure black or pure white.
            const long gray = std::lround(0.29 * red(p) + 0.59 * green(p) + 0.11 * blue(p));
            const bool isDark = gray < 128;
            (isDark ? dark : light)++;
            work.setPixel(x, y, kOpaque | (isDark ? kBlack : kWhite));
        }
    }
    // With equal counts the split mask is kept as it is.
    if (light < dark) {
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x)
                work.setPixel(x, y, kOpaque | (~work.pixel(x, y) & kWhite));
    }
    return work;
}

// Integer hue (0 to 359), saturation and value (0 to 255).
struct Hsv {
    int h, s, v;
};

Hsv toHsv(uint32_t p) {
    const int r = red(p), g = green(p), b = blue(p);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int delta = mx - mn;
    // Saturation is 255 * delta / mx rounded to nearest, and 0 for black; value is the largest
    // channel. (255, 128, 0) gives delta 255, s 255, v 255.
    Hsv out{0, mx == 0 ? 0 : (255 * delta + mx / 2) / mx, mx};
    if (delta == 0) return out;
    double h = 0;
    if (mx == r)
        h = 60.0 * (g - b) / delta;
    else if (mx == g)
        h = 120.0 + 60.0 * (b - r) / delta;
    else
        h = 240.0 + 60.0 * (r - g) / delta;
    // The double modulo brings a negative hue into range: (255, 0, 128) gives h = 60 * -128 / 255,
    // about -30, stored as 330.
    out.h = (static_cast<int>(std::lround(h)) % 360 + 360) % 360;
    return out;
}

uint32_t fromHsv(Hsv c) {
    if (c.s == 0) return rgb(c.v, c.v, c.v);
    const double s = c.s / 255.0, v = c.v;
    const double sector = c.h / 60.0;
    // i picks the sixth of the wheel and f the position inside it; p, q and t are the channel
    // values at its low, falling and rising ends. Tracing (30, 255, 255): sector 0.5, i 0, f 0.5,
    // p 0, t 128, giving rgb(255, 128, 0) back.
    const int i = static_cast<int>(sector) % 6;
    const double f = sector - std::floor(sector);
    const int p = static_cast<int>(std::lround(v * (1 - s)));
    const int q = static_cast<int>(std::lround(v * (1 - s * f)));
    const int t = static_cast<int>(std::lround(v * (1 - s * (1 - f))));
    switch (i) {
        case 0:
            return rgb(c.v, t, p);
        case 1:
            return rgb(q, c.v, p);
        case 2:
            return rgb(p, c.v, t);
        case 3:
            return rgb(p, q, c.v);
        case 4:
            return rgb(t, p, c.v);
        default:
            return rgb(c.v, p, q);
    }
}

}  // namespace

uint32_t MarkPixel(uint32_t pixel, uint32_t maskPixel, int brightness, int kind, int mode) {
    pixel &= kWhite;
    // The snap to white runs before the mask test, so near-white pixels outside the mark also come
    // back as pure white.
    if (red(pixel) > 240 && green(pixel) > 240 && blue(pixel) > 240) pixel = kWhite;
    if ((maskPixel & kWhite) != kBlack) return pixel;
    if (mode == 0 && pixel != kWhite) return pixel;
    // The pixel is taken into CMY with the common part moved to k, which leaves at least one of c,
    // m, y at zero. Brightness goes into the chosen ink and k is added back. White with kind 0 and
    // brightness 10 gives y = 10, so rgb(255, 255, 245).
    int c = 255 - red(pixel), m = 255 - green(pixel), y = 255 - blue(pixel);
    const int k = std::min({c, m, y});
    c -= k;
    m -= k;
    y -= k;
    if (kind == 1)
        c += brightness;
    else if (kind == 2)
        m += brightness;
    else
        y += brightness;
    return rgb(255 - (c + k), 255 - (m + k), 255 - (y + k));
}

bool WaterMarkBitmapByBitmap(Picture* bitmap, const Picture& mask, int brightness, int mode) {
    if (bitmap->isNull()) return true;
    // work has the bitmap's size, so its pixels line up with the bitmap's by (x, y).
    const Picture work = splitMask(*bitmap, mask);
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            const uint32_t marked =
                MarkPixel(bitmap->pixel(x, y), work.pixel(x, y), brightness, 0, mode);
            // Every pixel is written back opaque, marked or not, so any transparency the bitmap
            // had is lost.
            bitmap->setPixel(x, y, kOpaque | marked);
        }
    }
    return true;
}

bool WaterMarkBitmapByBitmap(Picture* bitmap, const Picture& mask, uint32_t colour) {
    if (bitmap->isNull()) return true;
    const Picture work = splitMask(*bitmap, mask);
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            uint32_t p = bitmap->pixel(x, y) & kWhite;
            if ((work.pixel(x, y) & kWhite) == kBlack) {
                Hsv c = toHsv(p);
                // The red byte turns the hue with wrap (350 plus 20 gives 10); the green and blue
                // bytes only lower saturation and value, which stop at 0.
                c.h = ((c.h + red(colour)) % 360 + 360) % 360;
                c.s = std::clamp(c.s - green(colour), 0, 255);
                c.v = std::clamp(c.v - blue(colour), 0, 255);
                p = fromHsv(c);
            }
            bitmap->setPixel(x, y, kOpaque | p);
        }
    }
    return true;
}

bool WaterMarkBitmapByText(Picture* bitmap, const std::u16string& text, int brightness, int mode) {
    if (text.empty()) return false;
    const int w = bitmap->width(), h = bitmap->height();
    Picture mask(w, h);
    mask.fill(kOpaque | kWhite);
    const std::string utf8 = WideToUtf8(text);

    // The largest size at which the text fits in half the bitmap each way,
    // kept within the bounds (outside them the bound is used anyway, so the
    // search stops there).
    int points = kMarkStartPoints, cx = 0, cy = 0;
    measure(utf8, points, &cx, &cy);
    // Shrinks one point at a time while the text is wider or higher than half the bitmap, stopping
    // at kWaterMarkMinPoints.
    while (!(w / 2 >= cx && h / 2 >= cy) && points > kWaterMarkMinPoints)
        measure(utf8, --points, &cx, &cy);
    // Then grows one point at a time while both sides are strictly under half, up to
    // kWaterMarkMaxPoints; the clamp and the measuring after it leave cx and cy matching the final
    // size.
    while (cx < w / 2 && cy < h / 2 && points < kWaterMarkMaxPoints)
        measure(utf8, ++points, &cx, &cy);
    points = std::clamp(points, kWaterMarkMinPoints, kWaterMarkMaxPoints);
    measure(utf8, points, &cx, &cy);

    // Enough copies to cross the bitmap; a text without width needs one.
    const int copies = cx > 0 ? w / cx + 1 : 1;
    std::string line = utf8;
    // line holds copies + 1 texts joined by spaces: w = 400 and cx = 150 give 3 copies and 4
    // texts, about 600 pixels for a 400-pixel bitmap.
    for (int i = 0; i < copies; ++i) line += " " + utf8;

    // Seeded from the clock, so each call shifts the lines differently and the mark is not
    // reproducible.
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> shift(0, kLineShift - 1);
    // kLineGap keeps pitch above zero even when cy is 0, so h / pitch never divides by zero.
    const int pitch = cy + kLineGap;
    // Lines start at y = 0, pitch, 2 * pitch and so on, up to h / pitch inclusive: h = 300 and cy
    // = 40 give pitch 48 and 7 lines, the last starting at 288 and running past the bottom.
    for (int k = 0; k <= h / pitch; ++k) {
        // Each line starts between kLineLeft - 63 and kLineLeft pixels from the left, drawn in a
        // box w wide and cy high.
        mask.drawText(kLineLeft - shift(random), k * pitch, w, cy,
                      Picture::kAlignLeft | Picture::kAlignTop, line, kMarkFont,
                      pointsToPixels(points), kBlack);
    }
    // When the text covers less of the mask than the white does, the split keeps its glyphs as the
    // black part that is marked.
    return WaterMarkBitmapByBitmap(bitmap, mask, brightness, mode);
}

const char* WaterMarkCopyRight() {
    return "Seal-bitmap watermarking of the Quillon seal component.";
}

}  // namespace quillon
