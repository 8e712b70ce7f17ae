#pragma once
// Rendered pages as pixels a test can compare: our bitmaps (blue, green, red
// rows padded to four bytes) and pdftoppm's pages as packed RGB, and opening
// a document through the engine the viewer uses.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/PdfEngine.h"

namespace quillon {
class PdfEnginePoppler;
class TPDFViewer;
}  // namespace quillon

namespace quillon::test {

struct Rgb {
    int width = 0, height = 0;
    std::string pixels;  // red, green, blue
};

// Our bitmap as packed RGB.
Rgb toRgb(const RenderedBitmap& b);
// pdftoppm's page at dpi as packed RGB (empty when it failed); `options` go
// before the file ("-hide-annotations", "-upw PASSWORD").
Rgb oracleRgb(const std::filesystem::path& pdf, int page, int dpi,
              const std::vector<std::string>& options = {});
// The colour at (x, y) as 0xRRGGBB.
uint32_t pixelAt(const RenderedBitmap& b, int x, int y);

// The engine with the file loaded (password may be null); null when the load
// failed (the engine's document then says why).
std::unique_ptr<PdfEnginePoppler> loadEngine(const std::filesystem::path& pdf,
                                             const char* password = nullptr,
                                             TPDFViewer* viewer = nullptr);

}  // namespace quillon::test
