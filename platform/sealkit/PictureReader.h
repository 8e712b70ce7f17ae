#pragma once
// Reads a picture file (PNG, GIF, JPEG) for the seal kit, flattened onto
// white: seal pictures are stamped on paper, and the seal writer later makes
// near-white pixels transparent. The size is checked before the picture is
// decoded.

#include <string_view>

#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/RgbImage.h"

namespace quillon {

// False for bytes that are no picture of those kinds, or a picture wider or
// higher than maxSide.
bool readPicture(std::string_view bytes, RgbImage* out, int maxSide = kMaxSealPictureSide);

}  // namespace quillon
