#pragma once
// One rendered page in a view's cache: what it was rendered for, the bitmap
// (owned) and how long the render took.

#include <memory>

#include "document/PdfEngine.h"

namespace quillon {

class DisplayModel;

struct BitmapCacheEntry {
    DisplayModel* view = nullptr;  // not owned
    int page = 0;
    int rotation = 0;                        // normalised
    double zoom = 0;                         // percent
    std::unique_ptr<RenderedBitmap> bitmap;  // null when the render gave none
    double renderMs = 0;
};

}  // namespace quillon
