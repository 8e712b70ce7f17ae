#pragma once
// The drawing operations of a device context on a QPainter, shared by the
// picture and the printer contexts. Internal to platform/gfx: it names Qt.

#include <QPainter>
#include <cstdint>
#include <string>

namespace quillon::painter_ops {

void fillRect(QPainter& p, int x, int y, int w, int h, uint32_t rgb);
void drawLine(QPainter& p, int x0, int y0, int x1, int y1, uint32_t rgb);
// font points are converted to pixels at dpiY, as a device context does.
void drawCenteredText(QPainter& p, int dpiY, int x, int y, int w, int h, const std::string& utf8,
                      const char* font, int points, uint32_t rgb);
void drawBgrBitmap(QPainter& p, const unsigned char* data, int bw, int bh, int rowSize, int sx,
                   int sy, int sw, int sh, int dx, int dy, int dw, int dh);

}  // namespace quillon::painter_ops
