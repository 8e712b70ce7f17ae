#pragma once
// Writes a picture as a GIF (giflib): exactly, when it has at most 256
// colours (barcodes, most seal pictures), else reduced to 256 colours.

#include <string>

#include "platform/sealkit/RgbImage.h"

namespace quillon {

// The GIF89a bytes; empty for an invalid picture or when writing failed.
std::string writeGif(const RgbImage& image);

}  // namespace quillon
