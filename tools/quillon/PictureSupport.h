#pragma once
// Pictures turned into image streams, for the commands that place them
// (stamp, pages --image-page). Apart from EditSupport.h because reading a
// PNG, GIF or BMP goes through the drawing seam, whose libraries only the
// tool's drawing program loads.

#include <string>

#include "core/pdf/Object.h"

namespace quillon {
class XRef;
}  // namespace quillon

namespace quillon::tool {

// The picture file as a new image stream of xref (not yet in any page), as
// MakePictureXObject (document/ImageStreams.h) makes it: a JPEG as it is,
// any other picture (PNG, GIF, BMP) as its RGB pixels over white, deflated.
// Null after a message on standard error that says why.
Object* loadPictureImage(const char* command, XRef* xref, const std::string& path);

}  // namespace quillon::tool
