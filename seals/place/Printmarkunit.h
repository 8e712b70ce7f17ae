#pragma once
// Faint marks in seal bitmaps: a text (or the dark parts of a mask picture)
// written into a picture by a small shift of colour, hard to see on screen
// and visible on paper. Seal placing uses it for a seal's print watermark.
// Only pixels under the text or the mask's dark parts change.

#include <cstdint>
#include <string>

namespace quillon {

class Picture;

// The font size search of the text mark stays within these point sizes.
inline constexpr int kWaterMarkMinPoints = 24;
inline constexpr int kWaterMarkMaxPoints = 72;

// Lines of the text, in a large black font, across a white mask of the
// bitmap's size (each line shifted sideways at random), marked into the
// bitmap with WaterMarkBitmapByBitmap. False, the bitmap untouched, for an
// empty text. Needs the graphics library's application object to draw text;
// without one nothing is marked.
bool WaterMarkBitmapByText(Picture* bitmap, const std::u16string& text, int brightness, int mode);

// The mask is stretched over the bitmap and split into black and white
// (gray level below 128 is black); when black is the larger part it is
// inverted, so the mark always follows the smaller part. Every pixel then
// goes through MarkPixel with kind 0. Mode 0 marks only near-white pixels,
// mode 1 every pixel under the mark.
bool WaterMarkBitmapByBitmap(Picture* bitmap, const Picture& mask, int brightness, int mode);

// The same split of the mask; every pixel under its black part is shifted
// in hue, saturation and value: hue + the red byte of colour (0xRRGGBB),
// saturation - its green byte, value - its blue byte.
bool WaterMarkBitmapByBitmap(Picture* bitmap, const Picture& mask, uint32_t colour);

// The per-pixel step on 0xRRGGBB values. A pixel whose channels are all
// above 240 becomes white. Under a black mask pixel (and, in mode 0, only
// when the pixel is white) brightness is added in CMYK to cyan (kind 1),
// magenta (kind 2) or yellow (any other kind), each channel modulo 256:
// kind 0 lowers the blue channel.
uint32_t MarkPixel(uint32_t pixel, uint32_t maskPixel, int brightness, int kind, int mode);

// The unit's notice.
const char* WaterMarkCopyRight();

}  // namespace quillon
