// Handwriting, straddle setup and the print events' page ranges.

#include "seals/TSignature.h"

namespace quillon {

int TSignature::HandWrite(PDFDoc*, int, bool, ScreenRect*) {
    return 16;
}

int TSignature::StraddleSetup(PDFDoc*, bool) {
    return 0;
}

bool TSignature::PrintPageRange(const std::string&, int, std::vector<int>*, size_t) {
    return false;
}

}  // namespace quillon
