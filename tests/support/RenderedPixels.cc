/*
 * Converts the engine's bitmaps, whose rows hold blue, green and red bytes and lie getRowSize()
 * apart, into packed red-green-blue strings like pdftoppm's, and measures how far two pictures
 * differ. toRgb and pixelAt read bitmaps, while compareShownPage and worstPrintedBlock compare
 * against the oracle's pictures. loadEngine builds a PdfDocEngine from startEngine() and loads a
 * file into it.
 */
#include "support/RenderedPixels.h"

#include <algorithm>
#include <cstdlib>

#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "support/Oracles.h"

namespace quillon::test {

Rgb toRgb(const RenderedBitmap& b) {
    Rgb out{b.getWidth(), b.getHeight(), {}};
    out.pixels.reserve(static_cast<size_t>(b.getWidth()) * static_cast<size_t>(b.getHeight()) * 3);
    for (int y = 0; y < b.getHeight(); ++y) {
        // Rows may be padded past 3 × width, so each row is found from getRowSize() rather than
        // from the width.
        const unsigned char* row = b.getData() + static_cast<size_t>(y) * b.getRowSize();
        for (int x = 0; x < b.getWidth(); ++x) {
            // Bytes are stored blue, green, red; they are appended in the order red, green, blue.
            out.pixels += static_cast<char>(row[3 * x + 2]);
            out.pixels += static_cast<char>(row[3 * x + 1]);
            out.pixels += static_cast<char>(row[3 * x]);
        }
    }
    return out;
}

Rgb oracleRgb(const std::filesystem::path& pdf, int page, int dpi,
              const std::vector<std::string>& options) {
    const PpmImage ppm = pdftoppmPage(pdf, page, dpi, options);
    // A failed pdftoppm run fails the test without stopping it, and the image, possibly empty, is
    // still returned.
    EXPECT_EQ(ppm.run.exitCode, 0) << ppm.run.err;
    return {ppm.width, ppm.height, ppm.pixels};
}

uint32_t pixelAt(const RenderedBitmap& b, int x, int y) {
    const unsigned char* p = b.getData() + static_cast<size_t>(y) * b.getRowSize() + 3 * x;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

ShownPageCompare compareShownPage(const Rgb& oracle, const PdfPageInfo& page,
                                  const std::function<uint32_t(int x, int y)>& shown) {
    ShownPageCompare c;
    for (int y = 0; y < page.bitmapDy; ++y) {
        for (int x = 0; x < page.bitmapDx; ++x) {
            // bitmapX/bitmapY give the visible part's place in the whole page picture, which
            // matches the oracle's picture, and screenX/screenY give where that part starts in the
            // window.
            const int bx = page.bitmapX + x, by = page.bitmapY + y;
            // Pixels past the oracle's picture are skipped and left out of total, so a larger page
            // compares fewer pixels than its visible area.
            if (bx >= oracle.width || by >= oracle.height) continue;
            const auto* o = reinterpret_cast<const unsigned char*>(
                &oracle.pixels[(static_cast<size_t>(by) * oracle.width + bx) * 3]);
            const uint32_t want = (uint32_t{o[0]} << 16) | (uint32_t{o[1]} << 8) | o[2];
            ++c.total;
            if (shown(page.screenX + x, page.screenY + y) != want) ++c.differ;
        }
    }
    return c;
}

std::unique_ptr<PdfDocEngine> loadEngine(const std::filesystem::path& pdf, const char* password,
                                         TPDFViewer* viewer) {
    auto engine = std::make_unique<PdfDocEngine>(viewer, startEngine());
    const std::u16string name = Utf8ToWide(pdf.string());
    // On a failed load the engine is destroyed here and null is returned.
    if (!engine->load(name.c_str(), nullptr, password)) return nullptr;
    return engine;
}

int worstPrintedBlock(const Rgb& printed, const Rgb& source, int outW, int outH, int block) {
    // Offsets that centre the source on the printed page: a print 1000 pixels wide with outW 900
    // starts at column 50.
    const int ox = (printed.width - outW) / 2, oy = (printed.height - outH) / 2;
    int worst = 0;
    // Only whole blocks inside both outW × outH and the source are compared; partial blocks at the
    // right and bottom edges are skipped.
    for (int by = 0; by + block <= std::min(outH, source.height); by += block) {
        for (int bx = 0; bx + block <= std::min(outW, source.width); bx += block) {
            long a = 0, b = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        a += static_cast<unsigned char>(
                            printed.pixels[((size_t(oy + y) * printed.width) + ox + x) * 3 + ch]);
                        b += static_cast<unsigned char>(
                            source.pixels[((size_t(y) * source.width) + x) * 3 + ch]);
                    }
            // The difference of the two channel sums, divided by block × block × 3 (1875 for block
            // 25), is the difference of the mean byte values; the largest one is kept.
            worst = std::max(worst, static_cast<int>(std::labs(a - b) / (block * block * 3)));
        }
    }
    return worst;
}

}  // namespace quillon::test
