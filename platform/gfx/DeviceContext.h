#pragma once
// A surface to draw on: a picture in memory, a window, a printer page. The
// display pipeline paints views and prints pages through it and never sees
// the graphics library behind it. Coordinates are device pixels, y down;
// colours are 0xRRGGBB.

#include <cstdint>
#include <string>

namespace quillon {

class Picture;

class DeviceContext {
  public:
    virtual ~DeviceContext() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;

    virtual void fillRect(int x, int y, int w, int h, uint32_t rgb) = 0;
    // One pixel wide, both ends included.
    virtual void drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) = 0;
    // The frame of a rectangle, one pixel wide, inside it.
    void frameRect(int x, int y, int w, int h, uint32_t rgb);
    // UTF-8 text centred in the rectangle, in the named font at points.
    virtual void drawCenteredText(int x, int y, int w, int h, const std::string& utf8,
                                  const char* font, int points, uint32_t rgb) = 0;
    // Part (sx, sy, sw, sh) of a bitmap of blue, green, red rows (top-down,
    // rowSize bytes each) into (dx, dy, dw, dh), stretched when the sizes
    // differ. The part is clipped to the bitmap.
    virtual void drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int sx,
                               int sy, int sw, int sh, int dx, int dy, int dw, int dh) = 0;
    // Shows the rectangle in inverted colours; a second call restores it.
    virtual void invertRect(int x, int y, int w, int h) = 0;
    // The pixels of an area as a picture; false when the surface cannot be
    // read back (a printer) or the area is empty.
    virtual bool copyArea(int x, int y, int w, int h, Picture* out) = 0;

  protected:
    DeviceContext() = default;
    DeviceContext(const DeviceContext&) = default;
    DeviceContext& operator=(const DeviceContext&) = default;
};

}  // namespace quillon
