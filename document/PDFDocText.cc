// The document's drawing and text services, through the rendering engine:
// each page is drawn and read through its own Page::display and
// Page::getTextPage, and the engine's text layer (document/PageText.h).

#include <cstdio>

#include "core/base/GString.h"
#include "core/base/Geometry.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PageText.h"

namespace quillon {

namespace {

// The box of a hit grows by this much on every side.
constexpr double kHitPadding = 1.5;

}  // namespace

void PDFDoc::displayPage(::OutputDev* out, int pageNum, double hDPI, double vDPI, int rotate,
                         bool useMediaBox, bool crop, bool (*abortCheck)(void* data),
                         void* abortData, const PrintOptions* printOptions) {
    Page* page = getPage(pageNum);
    if (!page || !out) return;
    if (enginePrintsCommands()) std::printf("***** page %d *****\n", pageNum);
    page->display(out, hDPI, vDPI, rotate, useMediaBox, crop, abortCheck, abortData, printOptions);
}

bool PDFDoc::getAllText(GString* out) {
    if (!out || !haveTextEncoding()) return false;
    const int n = getNumPages();
    for (int i = 1; i <= n; ++i) {
        Page* page = getPage(i);
        if (::TextPage* text = page ? page->getTextPage() : nullptr) appendTextPageText(text, out);
    }
    return true;
}

int PDFDoc::findText(const char16_t* text, bool startAtTop, int startPage, bool caseSensitive,
                     bool forward, DoubleRect* rect, double* top) {
    if (!text || !rect) return 0;
    // One value a code unit, as the text layer compares them.
    std::vector<uint32_t> wanted;
    for (const char16_t* p = text; *p; ++p) wanted.push_back(*p);
    if (wanted.empty()) return 0;
    const int n = getNumPages();
    const int step = forward ? 1 : -1;
    bool fromTop = startAtTop;
    for (int i = startPage; i >= 1 && i <= n; i += step, fromTop = true) {
        Page* page = getPage(i);
        ::TextPage* textPage = page ? page->getTextPage() : nullptr;
        TextHit hit;
        if (!textPage || !findOnTextPage(textPage, wanted, fromTop, caseSensitive, !forward, &hit))
            continue;
        const double y = hit.yMin - kHitPadding;
        rect->x = hit.xMin - kHitPadding;
        rect->w = (hit.xMax - hit.xMin) + 2 * kHitPadding;
        rect->h = (hit.yMax - hit.yMin) + 2 * kHitPadding;
        if (top) *top = y;
        // From the text page's top-down space into the page's bottom-up one.
        const double media = page->getMediaHeight(), cropped = page->getCropHeight();
        rect->y = (media - cropped) / 2 + (cropped - (y + rect->h));
        return i;
    }
    return 0;
}

}  // namespace quillon
