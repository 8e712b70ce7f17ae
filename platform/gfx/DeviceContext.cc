/*
 * Draws a one-pixel frame just inside a rectangle as four drawLine calls; empty sizes draw
 * nothing.
 */
#include "platform/gfx/DeviceContext.h"

namespace quillon {

void DeviceContext::frameRect(int x, int y, int w, int h, uint32_t rgb) {
    if (w <= 0 || h <= 0) return;
    drawLine(x, y, x + w - 1, y, rgb);
    drawLine(x, y + h - 1, x + w - 1, y + h - 1, rgb);
    drawLine(x, y, x, y + h - 1, rgb);
    drawLine(x + w - 1, y, x + w - 1, y + h - 1, rgb);
}

}  // namespace quillon
