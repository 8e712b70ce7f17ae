#pragma once
// The seal picture's bytes on their way in and out: a picture file's bytes
// read into the seal picture (the record taking its size), and a picture
// written as the RGB bytes of the image a seal puts into the document.

#include <string>
#include <string_view>

namespace quillon {

class Picture;
class SealInfo;

// *picture becomes the picture of a picture file's bytes (JPEG, BMP, PNG or
// GIF) and the record's pixel size and size in points follow it (at its
// resolution, 96 dots per inch when it names none). Bytes beyond
// kMaxSealPictureBytes, or a picture wider or higher than
// kMaxSealPictureSide, are refused: false, with *picture empty and the
// record as it was.
bool LoadSealPicture(std::string_view bytes, Picture* picture, SealInfo* record);

// Three bytes a pixel (red, green, blue; transparent parts over white) in
// rows, turned by angle: 0 as it is; 90 the columns from the rightmost, each
// read top to bottom; 180 upside down and mirrored; 270 the columns from the
// leftmost, each read bottom to top. False, and *out empty, for an empty
// picture or an angle that is not one of those four.
bool BitmapToRGB(const Picture& bitmap, int angle, std::string* out);

}  // namespace quillon
