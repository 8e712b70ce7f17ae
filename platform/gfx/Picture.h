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
#include <string>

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

    // ---- Seal pictures: bounded loading, resolution, scaling, text ---------
    // Like loadFromBytes with any format, but a picture wider or higher than
    // maxSide pixels is refused before it is decoded.
    bool loadBounded(const void* bytes, size_t size, int maxSide);
    // The picture's resolution in dots per inch: what its file stored; 0 for
    // an empty picture or one loaded (with loadBounded) from a file that
    // stored none.
    double dotsPerInchX() const;
    double dotsPerInchY() const;
    // Every pixel becomes argb.
    void fill(uint32_t argb);
    // The picture stretched to width x height, smoothly or by taking the
    // nearest pixel; empty for an empty picture or a size of 0 or less.
    Picture scaled(int width, int height, bool smooth = true) const;
    // The part of width x height pixels whose top-left corner is (x, y);
    // empty when that rectangle is empty or not wholly inside the picture.
    Picture copied(int x, int y, int width, int height) const;
    // The bytes of a PNG file of the picture; false when it cannot be made.
    bool encodePng(std::string* out) const;

    // How a text is laid into its rectangle: one horizontal and one vertical
    // choice, or-ed.
    enum TextAlign {
        kAlignLeft = 0x1,
        kAlignRight = 0x2,
        kAlignHCenter = 0x4,
        kAlignTop = 0x10,
        kAlignBottom = 0x20,
        kAlignVCenter = 0x40,
    };
    // One line of UTF-8 text in the named font of pixelSize pixels (0: the
    // default font size), colour 0xRRGGBB, laid into the rectangle by align
    // without clipping to it; the background stays. Needs the graphics
    // library's application object (ensureGuiApplication); without one
    // nothing is drawn.
    void drawText(int x, int y, int w, int h, int align, const std::string& utf8, const char* font,
                  int pixelSize, uint32_t rgb);
    // The extent in pixels of one line of that text in that font; false
    // (and 0 x 0) without the application object.
    static bool measureText(const std::string& utf8, const char* font, int pixelSize, int* cx,
                            int* cy);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
