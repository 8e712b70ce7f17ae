/*
 * Reads a picture file's bytes into a Picture, filling in a seal record's pixel size and its size
 * in points. It also flattens a picture into packed RGB bytes in one of four rotations. Loading
 * resets the picture first, so any refusal leaves it empty. The RGB writer blends every pixel over
 * white with overWhite before writing its three bytes.
 */
#include "seals/place/SealPictureBytes.h"

#include <cstdint>

#include "platform/gfx/Picture.h"
#include "platform/sealkit/GifProbe.h"
#include "seals/record/SealInfo.h"

namespace quillon {

namespace {

// The resolution assumed for a picture whose file names none.
constexpr double kScreenDpi = 96.0;

// Colour of a pixel over white paper.
uint32_t overWhite(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 0xFF) return argb & 0xFFFFFF;
    // Each channel is blended over white: alpha 128 over a 0 channel gives (0 + 255 * 127) / 255 =
    // 127, and alpha 0 gives 255 whatever the channel was.
    auto over = [a](uint32_t c) { return (c * a + 255 * (255 - a)) / 255; };
    return (over((argb >> 16) & 0xFF) << 16) | (over((argb >> 8) & 0xFF) << 8) | over(argb & 0xFF);
}

}  // namespace

bool LoadSealPicture(std::string_view bytes, Picture* picture, SealInfo* record) {
    *picture = Picture();
    if (bytes.empty() || bytes.size() > kMaxSealPictureBytes ||
        !picture->loadBounded(bytes.data(), bytes.size(), kMaxSealPictureSide))
        return false;
    record->actWidth = picture->width();
    record->actHeight = picture->height();
    // A resolution of zero or less counts as none, so the 96 dpi fallback also keeps the division
    // below from dividing by zero.
    const double dpiX = picture->dotsPerInchX() > 0 ? picture->dotsPerInchX() : kScreenDpi;
    const double dpiY = picture->dotsPerInchY() > 0 ? picture->dotsPerInchY() : kScreenDpi;
    // Pixels become points at 72 per inch: 200 pixels at 96 dpi give 150 points, and at 300 dpi 48
    // points.
    record->Width = static_cast<float>(record->actWidth * 72.0 / dpiX);
    record->Height = static_cast<float>(record->actHeight * 72.0 / dpiY);
    return true;
}

bool BitmapToRGB(const Picture& bitmap, int angle, std::string* out) {
    out->clear();
    if (bitmap.isNull() || (angle != 0 && angle != 90 && angle != 180 && angle != 270))
        return false;
    const int w = bitmap.width(), h = bitmap.height();
    // Every angle writes exactly three bytes per pixel; for 90 and 270 those bytes describe an
    // image h pixels wide and w high.
    out->reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    auto put = [&](int x, int y) {
        const uint32_t rgb = overWhite(bitmap.pixel(x, y));
        out->push_back(static_cast<char>((rgb >> 16) & 0xFF));
        out->push_back(static_cast<char>((rgb >> 8) & 0xFF));
        out->push_back(static_cast<char>(rgb & 0xFF));
    };
    switch (angle) {
        case 0:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) put(x, y);
            break;
        case 90:
            for (int x = w - 1; x >= 0; --x)
                for (int y = 0; y < h; ++y) put(x, y);
            break;
        case 180:
            for (int y = h - 1; y >= 0; --y)
                for (int x = w - 1; x >= 0; --x) put(x, y);
            break;
        default:
            for (int x = 0; x < w; ++x)
                for (int y = h - 1; y >= 0; --y) put(x, y);
            break;
    }
    return true;
}

}  // namespace quillon
