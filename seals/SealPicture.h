#pragma once
// The seal picture's helpers: the date stamp and its formats, the placement
// cursor's picture and the gray form of a placed seal's image. The RGB bytes
// of the image a seal writes into the document (BitmapToRGB) come with
// placing, in seals/place/SealPictureBytes.h.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "seals/place/SealPictureBytes.h"

namespace quillon {

class Picture;
class TSignature;

// The longest date text, in UTF-16 units; a longer one is cut.
inline constexpr size_t kMaxSealDateLength = 31;

// The date text of format `index` of `formats` (an index outside the list
// takes format 0; an empty list gives an empty text). "%" and a code letter
// become a part of the date; every other character is copied. A "%" followed
// by a letter that is no code, or ending the format, is copied as it stands.
std::u16string FormatSealDate(const std::vector<std::u16string>& formats, const std::tm& time,
                              int index);
// The same with the seal object's list of date formats.
std::u16string FormatSealDate(const TSignature& seal, const std::tm& time, int index);

// The picture with the seal object's date stamp drawn on it (when the date
// is on and the seal is not a barcode or raycode seal), as RGB bytes turned
// by rotation (see BitmapToRGB). True when *out holds bytes.
bool DrawSealDate(const TSignature& seal, const Picture& picture, int rotation, std::string* out);
// The drawing step of DrawSealDate: the seal object's date stamp drawn on
// the picture itself; the date text drawn (empty when none was).
std::u16string StampSealDate(const TSignature& seal, Picture* picture);

// The picture stretched to width x height with every pixel of colour
// transparentRgb (0xRRGGBB, compared before stretching) made transparent:
// the placement cursor's picture.
Picture MakeMaskedIcon(const Picture& bitmap, int width, int height, uint32_t transparentRgb);

// Graying of a placed seal's RGB image bytes: a pixel with any channel
// below 200 becomes (100, 100, 100); others stay. A last pixel cut short is
// kept as it is.
void GraySealRgb(std::string* rgb);
// The same rule on a picture's pixels (transparency kept).
void GraySealPicture(Picture* picture);

}  // namespace quillon
