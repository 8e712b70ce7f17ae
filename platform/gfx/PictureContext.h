#pragma once
// A device context over a picture in memory: what a view paints into when
// there is no window (the tool, the tests), and what a snapshot is read from.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/DeviceContext.h"

class QImage;

namespace quillon {

class PictureContext final : public DeviceContext {
  public:
    // width x height pixels of white at dpi dots per inch.
    PictureContext(int width, int height, int dpi = 96);
    ~PictureContext() override;
    PictureContext(const PictureContext&) = delete;
    PictureContext& operator=(const PictureContext&) = delete;

    int width() const override;
    int height() const override;
    int dpiX() const override;
    int dpiY() const override;
    void fillRect(int x, int y, int w, int h, uint32_t rgb) override;
    void drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) override;
    void drawCenteredText(int x, int y, int w, int h, const std::string& utf8, const char* font,
                          int points, uint32_t rgb) override;
    void drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int sx, int sy,
                       int sw, int sh, int dx, int dy, int dw, int dh) override;
    void invertRect(int x, int y, int w, int h) override;
    bool copyArea(int x, int y, int w, int h, Picture* out) override;

    // 0xRRGGBB at (x, y); 0 outside.
    uint32_t pixel(int x, int y) const;
    // The picture as the bytes of a PNG file; false when it cannot be made.
    bool encodePng(std::string* out) const;
    // The picture itself, for a window that shows what was painted into it.
    const QImage& image() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
