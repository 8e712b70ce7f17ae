// The page content edits of a document over a range of pages.

#include "core/base/GString.h"
#include "document/PDFDoc.h"
#include "document/Page.h"

namespace quillon {

namespace {

// Runs edit on every page first..last, telling whoever shows the page after
// each it changed (Page::notifyChanged); 0 without running it when the range
// or the permissions do not allow it, and 0 when no page took the edit (a
// document without a rendering engine takes no text): the caller must not
// hear of an edit that did not happen.
template <class Edit>
int editPages(const PDFDoc* doc, int first, int last, Edit edit) {
    if (!doc->okToChange() || first < 1 || first > last || last > doc->getNumPages()) return 0;
    bool edited = false;
    for (int n = first; n <= last; ++n) {
        Page* page = doc->getPage(n);
        if (page && edit(page)) {
            edited = true;
            page->notifyChanged();
        }
    }
    return edited ? 1 : 0;
}

}  // namespace

int PDFDoc::addTextWatermark(int first, int last, const GString* text, int opacity, int size,
                             int angle, bool back, int x, int y) {
    if (!text || text->getLength() < 1) return 0;
    return editPages(this, first, last, [&](Page* page) {
        return page->addTextWatermark(x, y, text, opacity, size, angle, back);
    });
}

int PDFDoc::addImage(int first, int last, Object* imageStream, double x, double y, double width,
                     double height, const char* procSet) {
    if (!imageStream || !imageStream->isStream()) return 0;
    return editPages(this, first, last, [&](Page* page) {
        return page->addImage(imageStream, x, y, width, height, procSet);
    });
}

int PDFDoc::convertToGray(int first, int last) {
    return editPages(this, first, last, [](Page* page) {
        // A page with nothing to turn gray is gray already: not a failure.
        page->convertToGray();
        return true;
    });
}

}  // namespace quillon
