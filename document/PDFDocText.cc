// The document's text, through the text source of its rendering engine.

#include <memory>
#include <vector>

#include "core/base/GString.h"
#include "core/base/Geometry.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/RenderingEngine.h"
#include "document/TextSearch.h"
#include "document/TextSource.h"

namespace quillon {

// The engine is reached through the catalog, so a document without a catalog has no text source,
// just as one without an engine.
TextSource* PDFDoc::getTextSource() const {
    RenderingEngine* engine = catalog_ ? catalog_->getEngine() : nullptr;
    return engine ? engine->getTextSource() : nullptr;
}

bool PDFDoc::getAllText(GString* out) {
    TextSource* source = getTextSource();
    // False before anything is appended; a page that is null or gives no text is skipped, and the
    // result stays true.
    if (!out || !source || !source->haveTextEncoding()) return false;
    const int n = getNumPages();
    for (int i = 1; i <= n; ++i) {
        Page* page = getPage(i);
        if (std::shared_ptr<PageText> text = page ? source->getPageText(page) : nullptr)
            text->appendAllText(out);
    }
    return true;
}

int PDFDoc::findText(const char16_t* text, bool startAtTop, int startPage, bool caseSensitive,
                     bool forward, DoubleRect* rect, double* top) {
    TextSource* source = getTextSource();
    if (!text || !rect || !source) return 0;
    const std::vector<uint32_t> wanted = searchCharacters(text);
    // An empty search, like a null text, finds nothing: 0.
    if (wanted.empty()) return 0;
    const int n = getNumPages();
    const int step = forward ? 1 : -1;
    bool fromTop = startAtTop;
    // Only startPage honours startAtTop; the comma step sets fromTop, so each later page is
    // searched from its top. A startPage outside 1..n ends the loop at once with 0. Backward from
    // page 3 of 5 tries pages 3, 2, 1.
    for (int i = startPage; i >= 1 && i <= n; i += step, fromTop = true) {
        Page* page = getPage(i);
        std::shared_ptr<PageText> textPage = page ? source->getPageText(page) : nullptr;
        TextHit hit;
        // !forward makes the page search backwards as the document's search does.
        if (!textPage || !textPage->findText(wanted, fromTop, caseSensitive, !forward, &hit))
            continue;
        *rect = searchHitRect(page, hit, top);
        return i;
    }
    return 0;
}

}  // namespace quillon
