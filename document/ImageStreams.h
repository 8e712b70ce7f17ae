#pragma once
// Pictures turned into image streams of a document, for the edits that put
// them on pages (image pages, images stamped at a point). The streams are
// new direct stream objects of the document, in no page yet; the caller
// owns the one reference it gets.

#include <string_view>

#include "core/pdf/Object.h"

namespace quillon {

class Picture;
class XRef;

// The largest side, in pixels, of a picture these builders decode.
constexpr int kMaxImageSide = 20000;

// The component count of a JPEG file's first frame header, as
// MakeJpegXObject reads it: 0 for bytes that do not start a JPEG, hold no
// frame before the scan, or a frame of width or height 0. Lets a caller say
// why a JPEG was refused.
int JpegComponents(std::string_view jpeg);

// A JPEG file's bytes as they are (DCTDecode), in the colour space its
// frame's component count gives: 1 DeviceGray, 3 DeviceRGB, 4 DeviceCMYK
// (with the inverting Decode array when an APP14 "Adobe" segment precedes
// the scan: such files store CMYK inverted). Width and Height come from the
// frame header. Every read of the headers stays inside the bytes. Null for
// bytes that hold no frame, a frame of another component count, or a size
// of 0.
Object* MakeJpegXObject(XRef* xref, std::string_view jpeg);

// The picture's pixels as 8-bit RGB (transparent parts over white),
// deflated. Null for an empty picture.
Object* MakeBitmapXObject(XRef* xref, const Picture& bitmap);

// The bytes of a picture file: a JPEG as MakeJpegXObject makes it, any other
// picture (PNG, GIF, BMP) decoded, bounded by kMaxImageSide, and made as
// MakeBitmapXObject makes it. Null for bytes that are neither.
Object* MakePictureXObject(XRef* xref, std::string_view bytes);

}  // namespace quillon
