#include "document/ImageStreams.h"

namespace quillon {

Object* MakeJpegXObject(XRef*, std::string_view) {
    return nullptr;
}

Object* MakeBitmapXObject(XRef*, const Picture&) {
    return nullptr;
}

Object* MakePictureXObject(XRef*, std::string_view) {
    return nullptr;
}

}  // namespace quillon
