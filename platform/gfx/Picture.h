#pragma once
// A picture: pixels in memory, loaded from the bytes of a JPEG, BMP, PNG or
// GIF file, with its size and pixel access. Callers above platform/ see only
// this class, never the graphics library behind it.
//
// Pixels are 32-bit 0xAARRGGBB values; a loaded picture is converted to
// that form whatever its file stored.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillon {

class Picture {
  public:
    // An empty picture (isNull).
    Picture();
    // width x height pixels, all 0 (transparent black); empty for a size of
    // 0 or less.
    Picture(int width, int height);
    ~Picture();
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;

    // Replaces the picture by the one the bytes hold. format ("JPEG", "BMP",
    // "PNG", "GIF", any case) asks for that format only; null takes whatever
    // the bytes are. False, and the picture left as it was, when the bytes
    // are no picture of that kind.
    bool loadFromBytes(const void* bytes, size_t size, const char* format = nullptr);

    bool isNull() const;
    int width() const;
    int height() const;
    // The pixel at (x, y), y from the top; 0 outside the picture.
    uint32_t pixel(int x, int y) const;
    // Sets a pixel; nothing happens outside the picture.
    void setPixel(int x, int y, uint32_t argb);
    // Every pixel of the colour of the bottom-left pixel becomes transparent
    // (alpha 0): that is the colour a transparent bitmap does not draw.
    void makeTransparent();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
