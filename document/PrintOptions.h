#pragma once
// What a print job asks of page drawing: which annotations are drawn, whether
// the page is printed, and whether it is fitted to the paper.

#include <cstdint>
#include <vector>

namespace quillon {

struct PrintOptions {
    // 0 draws every annotation as for the screen.
    int32_t annotFilter = 3;
    // 1: a print job (annotations without the print flag are skipped).
    int32_t printing = 1;
    // 1: scaled to the printable area and centred; 0: actual size.
    int32_t fitToPaper = 1;
};

// The pages of a print job in the order they print; with the manual-duplex
// flag a -1 entry is the pause where the user turns the paper over.
struct PDFPrintInfo {
    static constexpr int kDuplexPause = -1;
    std::vector<int> pages;
    bool duplex = false;
};

}  // namespace quillon
