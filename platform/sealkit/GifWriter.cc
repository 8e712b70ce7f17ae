/*
 * Encodes an RGB image as a single-image GIF89a held in a string, using giflib. Colours are
 * indexed exactly when there are at most 256 of them; otherwise giflib's quantiser reduces them.
 * The palette is padded to a power of two for the colour map, and giflib's writer appends its
 * output through a callback. Any failure gives an empty string.
 */
#include "platform/sealkit/GifWriter.h"

#include <gif_lib.h>

#include <cstring>
#include <map>
#include <memory>

#include "platform/sealkit/KitBytes.h"

namespace quillon {

namespace {

int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the string handed to EGifOpen. Returning length reports that every byte was
    // taken.
    auto* out = static_cast<std::string*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return length;
}

// The smallest power of two (at least 2) holding n colours, as giflib's
// colour maps must be.
int mapSizeFor(int n) {
    // For example 1 gives 2, 5 gives 8 and 256 gives 256.
    int size = 2;
    while (size < n) size *= 2;
    return size;
}

// Exact palette and indices when the picture has at most 256 colours.
bool exactPalette(const RgbImage& image, std::vector<GifColorType>* palette,
                  std::vector<GifByteType>* indices) {
    std::map<std::uint32_t, GifByteType> index;
    const size_t pixels = image.rgb.size() / 3;
    indices->resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &image.rgb[i * 3];
        // The three channels are packed into one 24-bit key. Indices are given in the order each
        // colour first appears.
        std::uint32_t key = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        auto it = index.find(key);
        if (it == index.end()) {
            // A 257th distinct colour gives up and leaves the palette partly filled, which is why
            // writeGif clears it before quantising.
            if (index.size() == 256) return false;
            it = index.emplace(key, static_cast<GifByteType>(index.size())).first;
            palette->push_back(GifColorType{p[0], p[1], p[2]});
        }
        (*indices)[i] = it->second;
    }
    return true;
}

bool quantised(const RgbImage& image, std::vector<GifColorType>* palette,
               std::vector<GifByteType>* indices) {
    const size_t pixels = image.rgb.size() / 3;
    // The quantiser takes separate red, green and blue planes.
    std::vector<GifByteType> r(pixels), g(pixels), b(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        r[i] = image.rgb[i * 3];
        g[i] = image.rgb[i * 3 + 1];
        b[i] = image.rgb[i * 3 + 2];
    }
    // The size goes in as the most colours allowed and comes back as the number used, and the
    // palette is cut to that number.
    int size = 256;
    palette->assign(256, GifColorType{0, 0, 0});
    indices->resize(pixels);
    if (GifQuantizeBuffer(static_cast<unsigned>(image.width), static_cast<unsigned>(image.height),
                          &size, r.data(), g.data(), b.data(), indices->data(),
                          palette->data()) != GIF_OK) {
        return false;
    }
    palette->resize(static_cast<size_t>(size));
    return true;
}

}  // namespace

std::string writeGif(const RgbImage& image) {
    // GIF stores the width and height as 16-bit values.
    if (!image.valid() || image.width > 65535 || image.height > 65535) return {};
    std::vector<GifColorType> palette;
    std::vector<GifByteType> indices;
    if (!exactPalette(image, &palette, &indices)) {
        palette.clear();
        if (!quantised(image, &palette, &indices)) return {};
    }
    const int mapSize = mapSizeFor(static_cast<int>(palette.size()));
    palette.resize(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, FreeWith<GifFreeMapObject>> map(
        GifMakeMapObject(mapSize, palette.data()));
    if (!map) return {};

    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    if (!gif) return {};
    // Passing true asks giflib for the GIF89a header.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, map->BitsPerPixel, 0, map.get()) ==
                  GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    // Writes one row of indices at a time, each image.width entries long. The loop stops after the
    // first failure.
    for (int y = 0; ok && y < image.height; ++y) {
        ok = EGifPutLine(gif, indices.data() + static_cast<size_t>(y) * image.width, image.width) ==
             GIF_OK;
    }
    // Closing writes the end of the file and frees gif, so it runs even after a failure; its own
    // failure also discards the output.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok ? out : std::string();
}

}  // namespace quillon
