#include "core/base/BidiClass.h"

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

struct BidiRange {
    uint32_t first;
    uint32_t last;
    BidiClass cls;
};

// Sorted runs of one class; characters outside every run are neutral.
constexpr BidiRange kRanges[] = {
#include "bidi_classes.inc"
};

BidiClass lookUp(uint32_t u) {
    const BidiRange* end = std::end(kRanges);
    const BidiRange* it = std::upper_bound(
        std::begin(kRanges), end, u, [](uint32_t v, const BidiRange& r) { return v < r.first; });
    if (it == std::begin(kRanges)) return BidiClass::Neutral;
    --it;
    return u <= it->last ? it->cls : BidiClass::Neutral;
}

// Text is mostly ASCII: its classes are read from a table made from the runs
// instead of searching them for every character.
struct AsciiClasses {
    BidiClass cls[128];
    AsciiClasses() {
        for (uint32_t u = 0; u < 128; ++u) cls[u] = lookUp(u);
    }
};

}  // namespace

BidiClass bidiClassOf(uint32_t u) {
    static const AsciiClasses kAscii;
    return u < 128 ? kAscii.cls[u] : lookUp(u);
}

}  // namespace quillon
