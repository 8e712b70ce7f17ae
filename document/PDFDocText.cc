// The document's text, through the text source of its rendering engine.

#include "core/base/GString.h"
#include "core/base/Geometry.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/RenderingEngine.h"
#include "document/TextSource.h"

namespace quillon {

namespace {

// The box of a hit grows by this much on every side.
constexpr double kHitPadding = 1.5;

}  // namespace

TextSource* PDFDoc::getTextSource() const {
    RenderingEngine* engine = catalog_ ? catalog_->getEngine() : nullptr;
    return engine ? engine->getTextSource() : nullptr;
}

bool PDFDoc::getAllText(GString* out) {
    TextSource* source = getTextSource();
    if (!out || !source || !source->haveTextEncoding()) return false;
    const int n = getNumPages();
    for (int i = 1; i <= n; ++i) {
        Page* page = getPage(i);
        if (PageText* text = page ? source->getPageText(page) : nullptr) text->appendAllText(out);
    }
    return true;
}

int PDFDoc::findText(const char16_t* text, bool startAtTop, int startPage, bool caseSensitive,
                     bool forward, DoubleRect* rect, double* top) {
    TextSource* source = getTextSource();
    if (!text || !rect || !source) return 0;
    // One value a code unit, as the text layer compares them.
    std::vector<uint32_t> wanted;
    for (const char16_t* p = text; *p; ++p) wanted.push_back(*p);
    if (wanted.empty()) return 0;
    const int n = getNumPages();
    const int step = forward ? 1 : -1;
    bool fromTop = startAtTop;
    for (int i = startPage; i >= 1 && i <= n; i += step, fromTop = true) {
        Page* page = getPage(i);
        PageText* textPage = page ? source->getPageText(page) : nullptr;
        TextHit hit;
        if (!textPage || !textPage->findText(wanted, fromTop, caseSensitive, !forward, &hit))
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
