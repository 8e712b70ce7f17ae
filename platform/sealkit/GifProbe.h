#pragma once
// Checks that bytes are a GIF picture of bounded size before anyone decodes
// them: walks the block structure (without decompressing) and reads the
// picture's size. Seal pictures come from key folders and components we do
// not trust.

#include <cstddef>
#include <string_view>

namespace quillon {

struct GifInfo {
    int width = 0;
    int height = 0;
    int frames = 0;
};

// Largest side of a seal picture, in pixels.
inline constexpr int kMaxSealPictureSide = 4096;
// Largest seal picture file.
inline constexpr size_t kMaxSealPictureBytes = 8 * 1024 * 1024;

// True when bytes are a whole GIF (GIF87a or GIF89a) whose screen is 1 to
// maxSide pixels each way, with at least one image, every image inside the
// screen, every block complete and the trailer in place.
bool probeGif(std::string_view bytes, GifInfo* info, int maxSide = kMaxSealPictureSide);

}  // namespace quillon
