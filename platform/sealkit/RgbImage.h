#pragma once
// A picture as the seal kit passes it between its parts: 8-bit red, green
// and blue per pixel, rows top-down without padding.

#include <cstdint>
#include <vector>

namespace quillon {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    bool valid() const {
        return width > 0 && height > 0 &&
               rgb.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    }
};

}  // namespace quillon
