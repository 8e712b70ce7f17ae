#pragma once
// Rendered pages as pixels a test can compare: our bitmaps (blue, green, red
// rows padded to four bytes) and pdftoppm's pages as packed RGB, and opening
// a document through the engine the viewer uses.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/DisplayModel.h"
#include "document/PdfEngine.h"

namespace quillon {
class PdfDocEngine;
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

// How a page shown in a painted view compares with the oracle's page: every
// pixel of the page's visible part (its frame and shadow lie outside it),
// shown(x, y) giving the painted colour (0xRRGGBB) at window x, y.
struct ShownPageCompare {
    int total = 0;
    int differ = 0;
};
ShownPageCompare compareShownPage(const Rgb& oracle, const PdfPageInfo& page,
                                  const std::function<uint32_t(int x, int y)>& shown);

// How far a printed page (the oracle's picture of a printed file's page)
// strays from its source page (the oracle's picture of it at the same dpi):
// the source, outW x outH pixels on paper, is centred on the printed page;
// blocks of block x block pixels are averaged on both sides (the print is
// rendered at a lower resolution than the paper's) and the largest
// difference of a block's mean (0 to 255) is the answer.
int worstPrintedBlock(const Rgb& printed, const Rgb& source, int outW, int outH, int block = 25);

// The engine with the file loaded (password may be null); null when the load
// failed (the engine's document then says why).
std::unique_ptr<PdfDocEngine> loadEngine(const std::filesystem::path& pdf,
                                         const char* password = nullptr,
                                         TPDFViewer* viewer = nullptr);

}  // namespace quillon::test
