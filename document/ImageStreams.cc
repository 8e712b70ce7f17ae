#include "document/ImageStreams.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/CheckedInt.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "platform/gfx/Picture.h"

namespace quillon {

namespace {

// What the headers of a JPEG file say about its picture.
struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
    // An APP14 segment naming Adobe came before the scan.
    bool adobe = false;
};

unsigned byteAt(std::string_view b, size_t i) {
    return static_cast<unsigned char>(b[i]);
}

unsigned be16(std::string_view b, size_t i) {
    return (byteAt(b, i) << 8) | byteAt(b, i + 1);
}

// Start-of-frame markers, not the DHT, JPG and DAC ones among them.
bool isFrameMarker(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and the restarts.
bool isStandaloneMarker(unsigned marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Walks the marker segments from the start of the image to the scan. Every
// segment must lie wholly inside the bytes; the walk ends at the first that
// does not, at bytes that are no marker, at the scan and at the end of the
// image. False when no frame header was met before that, or the first one is
// cut short or of width or height 0.
bool readJpegFrame(std::string_view b, JpegFrame* frame) {
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) return false;
    bool found = false;
    size_t i = 2;
    while (b.size() - i >= 2) {
        if (byteAt(b, i) != 0xFF) break;
        const unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) {
            // A fill byte before the marker.
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;
        if (isStandaloneMarker(marker)) {
            i += 2;
            continue;
        }
        if (b.size() - i < 4) break;
        const size_t length = be16(b, i + 2);
        if (length < 2 || length > b.size() - i - 2) break;
        const std::string_view body = b.substr(i + 4, length - 2);
        if (isFrameMarker(marker) && !found) {
            // Precision, height, width, component count, then three bytes a
            // component.
            if (body.size() < 6) return false;
            frame->height = static_cast<int>(be16(body, 1));
            frame->width = static_cast<int>(be16(body, 3));
            frame->components = static_cast<int>(byteAt(body, 5));
            if (body.size() < 6 + 3 * static_cast<size_t>(frame->components)) return false;
            if (frame->width == 0 || frame->height == 0) return false;
            found = true;
        } else if (marker == 0xEE && body.substr(0, 5) == "Adobe") {
            frame->adobe = true;
        }
        i += 2 + length;
    }
    return found;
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

// A new stream object of the bytes under dict, which it takes over; null
// (dict released) when the stream cannot be made.
Object* streamOf(XRef* xref, std::string_view bytes, Object* dict, int filterKind) {
    int count = 0;
    Stream* s = checkedCast(bytes.size(), &count)
                    ? xref->makeStream(bytes.data(), count, &dict, filterKind)
                    : nullptr;
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, false, xref);
}

}  // namespace

int JpegComponents(std::string_view jpeg) {
    JpegFrame frame;
    return readJpegFrame(jpeg, &frame) ? frame.components : 0;
}

Object* MakeJpegXObject(XRef* xref, std::string_view jpeg) {
    JpegFrame frame;
    if (!xref || !readJpegFrame(jpeg, &frame)) return nullptr;
    const char* space = nullptr;
    switch (frame.components) {
        case 1:
            space = "DeviceGray";
            break;
        case 3:
            space = "DeviceRGB";
            break;
        case 4:
            space = "DeviceCMYK";
            break;
        default:
            return nullptr;
    }
    Object* dict = imageDict(xref, frame.width, frame.height, space);
    if (frame.components == 4 && frame.adobe) {
        Object* decode = Object::makeArray(nullptr);
        for (int k = 0; k < 4; ++k) {
            decode->arrayInsert(Object::makeInt(nullptr, 1));
            decode->arrayInsert(Object::makeInt(nullptr, 0));
        }
        dict->dictSet("Decode", decode);
    }
    return streamOf(xref, jpeg, dict, streamDCT);
}

Object* MakeBitmapXObject(XRef* xref, const Picture& bitmap) {
    if (!xref || bitmap.isNull()) return nullptr;
    const int width = bitmap.width();
    const int height = bitmap.height();
    size_t pixels = 0;
    size_t bytes = 0;
    if (width < 1 || height < 1 || !checkedMul(static_cast<size_t>(width), height, &pixels) ||
        !checkedMul(pixels, 3, &bytes) || bytes > static_cast<size_t>(INT_MAX))
        return nullptr;
    std::string rgb;
    rgb.reserve(bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = bitmap.pixel(x, y);
            const uint32_t a = p >> 24;
            // Over white: what shows through a transparent part is the page.
            for (int shift : {16, 8, 0}) {
                const uint32_t c = (p >> shift) & 0xFF;
                rgb += static_cast<char>((c * a + 255 * (255 - a)) / 255);
            }
        }
    }
    return streamOf(xref, rgb, imageDict(xref, width, height, "DeviceRGB"), streamFlate);
}

Object* MakePictureXObject(XRef* xref, std::string_view bytes) {
    if (!xref || bytes.empty()) return nullptr;
    // A JPEG whose headers this reader cannot walk may still be one the
    // picture decoder reads (it skips stray bytes between segments): only a
    // frame found decides for the JPEG path.
    if (JpegComponents(bytes) != 0) return MakeJpegXObject(xref, bytes);
    Picture picture;
    if (!picture.loadBounded(bytes.data(), bytes.size(), kMaxImageSide) || picture.isNull())
        return nullptr;
    return MakeBitmapXObject(xref, picture);
}

}  // namespace quillon
