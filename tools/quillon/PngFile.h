#pragma once
// Rendered pages written as PNG files.

#include <string>

namespace quillon {
class RenderedBitmap;
}

namespace quillon::tool {

// An 8-bit RGB PNG of the bitmap, encoded a row at a time straight from the
// bitmap's own rows (nothing is copied). A write that fails half-way (a full
// disk, a file-size limit) leaves whatever was at path before; errno then
// tells why when the system said.
bool writePngFile(const RenderedBitmap& bitmap, const std::string& path);

}  // namespace quillon::tool
