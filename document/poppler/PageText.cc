/*
 * Extracts a library text page's full text, searches it for a run of code points and reads two
 * global settings. Each function takes its own reference to the global parameters for just that
 * call; the Unicode map comes from those parameters, and without one neither text extraction nor
 * the encoding check succeeds.
 */
#include "document/PageText.h"

// clang-format off
#include <TextOutputDev.h>
// clang-format on

#include <limits>

#include "core/base/GString.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/TextPage.h"

namespace quillon {

bool haveTextEncoding() {
    GlobalParamsRef params;
    return params->textUnicodeMap() != nullptr;
}

bool appendTextPageText(::TextPage* page, GString* out) {
    if (!page || !out) return false;
    GlobalParamsRef params;
    UnicodeMapRef map = params->textUnicodeMap();
    if (!map) return false;
    // The map reference is held until the append ends, so the map stays alive while the wrapper
    // converts the page's text with it.
    TextPage(page, map.get()).appendAllText(out, map.get());
    return true;
}

bool findOnTextPage(::TextPage* page, const std::vector<uint32_t>& text, bool startAtTop,
                    bool caseSensitive, bool backward, TextHit* hit) {
    // An empty search string, like a null page or hit, reports no match.
    if (!page || text.empty() || !hit) return false;
    // Without an earlier hit a search that goes on from it starts at the
    // page's first edge in its direction.
    const double edge =
        backward ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    double xMin = edge, yMin = edge, xMax = 0, yMax = 0;
    // The code points are passed in place, with no copy, which holds only while both types are the
    // same width.
    static_assert(sizeof(Unicode) == sizeof(uint32_t));
    // The bounds are both the resume point and the result: when startAtTop is false the search
    // continues from the last hit, and on a match they become the new hit's box.
    if (!page->findText(reinterpret_cast<const Unicode*>(text.data()),
                        static_cast<int>(text.size()), startAtTop, true, !startAtTop, false,
                        caseSensitive, backward, false, &xMin, &yMin, &xMax, &yMax))
        return false;
    *hit = {xMin, yMin, xMax, yMax};
    return true;
}

bool enginePrintsCommands() {
    GlobalParamsRef params;
    return params->getPrintCommands();
}

}  // namespace quillon
