#include "tools/quillon/PictureSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "platform/gfx/Picture.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {

namespace {

// A JPEG's size and components from its first frame header; false when the
// bytes hold none.
bool jpegFrame(const std::string& b, int* width, int* height, int* components) {
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return false;
        const unsigned char marker = static_cast<unsigned char>(b[i + 1]);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const size_t len =
            (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
        // Start-of-frame markers, not the DHT, JPG and DAC ones among them.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 10 > b.size() || len < 8) return false;
            *height =
                (static_cast<unsigned char>(b[i + 5]) << 8) | static_cast<unsigned char>(b[i + 6]);
            *width =
                (static_cast<unsigned char>(b[i + 7]) << 8) | static_cast<unsigned char>(b[i + 8]);
            *components = static_cast<unsigned char>(b[i + 9]);
            return *width > 0 && *height > 0;
        }
        if (len < 2) return false;
        i += 2 + len;
    }
    return false;
}

Object* imageDict(XRef* xref, int width, int height, const char* colorSpace) {
    Object* dict = Object::makeDict(nullptr, false, xref);
    dict->dictSet("Type", Object::makeName(nullptr, "XObject"));
    dict->dictSet("Subtype", Object::makeName(nullptr, "Image"));
    dict->dictSet("Width", Object::makeInt(nullptr, width));
    dict->dictSet("Height", Object::makeInt(nullptr, height));
    dict->dictSet("ColorSpace", Object::makeName(nullptr, colorSpace));
    dict->dictSet("BitsPerComponent", Object::makeInt(nullptr, 8));
    return dict;
}

Object* streamOf(XRef* xref, const std::string& bytes, Object* dict, int filterKind) {
    Stream* s = xref->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, filterKind);
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, false, xref);
}

}  // namespace

Object* loadPictureImage(const char* command, XRef* xref, const std::string& path) {
    std::string bytes;
    if (!readInput(command, path, bytes)) return nullptr;
    if (bytes.empty()) {
        std::fprintf(stderr, "quillon %s: %s is empty\n", command, path.c_str());
        return nullptr;
    }
    int width = 0, height = 0, components = 0;
    if (bytes.size() > 2 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
        jpegFrame(bytes, &width, &height, &components)) {
        static const char* const kSpaces[] = {nullptr, "DeviceGray", nullptr, "DeviceRGB",
                                              "DeviceCMYK"};
        const char* space = components >= 1 && components <= 4 ? kSpaces[components] : nullptr;
        if (!space) {
            std::fprintf(stderr, "quillon %s: %s is a JPEG of %d components\n", command,
                         path.c_str(), components);
            return nullptr;
        }
        Object* dict = imageDict(xref, width, height, space);
        // Adobe's CMYK JPEGs store their components inverted.
        if (components == 4 && bytes.find("Adobe") != std::string::npos) {
            Object* decode = Object::makeArray(nullptr);
            for (int k = 0; k < 4; ++k) {
                decode->arrayInsert(Object::makeInt(nullptr, 1));
                decode->arrayInsert(Object::makeInt(nullptr, 0));
            }
            dict->dictSet("Decode", decode);
        }
        return streamOf(xref, bytes, dict, streamDCT);
    }
    Picture picture;
    if (!picture.loadFromBytes(bytes.data(), bytes.size()) || picture.isNull()) {
        std::fprintf(stderr, "quillon %s: %s is no picture\n", command, path.c_str());
        return nullptr;
    }
    std::string rgb;
    rgb.reserve(static_cast<size_t>(picture.width()) * picture.height() * 3);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t p = picture.pixel(x, y);
            const uint32_t a = p >> 24;
            for (int shift : {16, 8, 0}) {
                const uint32_t c = (p >> shift) & 0xFF;
                rgb += static_cast<char>((c * a + 255 * (255 - a)) / 255);
            }
        }
    }
    return streamOf(xref, rgb, imageDict(xref, picture.width(), picture.height(), "DeviceRGB"),
                    streamFlate);
}

}  // namespace quillon::tool
