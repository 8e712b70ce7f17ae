// The text watermark of a page (the engine's part of the edit: placing the text
// measures it with the PDF library's font made from the font dictionary the
// watermark uses).

// clang-format off
#include <GfxFont.h>
// clang-format on

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/PageEdits.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

namespace {

const char kWatermarkFont[] = "AdobeSongStd-Light";

// The advance of the UTF-16BE code units at size 1, as the font reads them;
// 0 when the library cannot make the font.
double measureAdvance(Page* page, Object* fontDict, const std::string& units);

// The same, remembered by the document for a font that is an object of its
// own (the one every page of a document shares).
double textAdvance(Page* page, Object* fontDict, const std::string& units) {
    Object* value = fontDict->dictGetNF(kWatermarkFont);
    const XRefEntry* entry = value->isRef() ? page->getXRef()->findEntry(value->getRefNum()) : nullptr;
    Catalog* catalog = page->getCatalog();
    double w = 0;
    if (entry && catalog->cachedAdvance(entry->num, entry->changeSerial, units, &w)) return w;
    w = measureAdvance(page, fontDict, units);
    if (entry && w > 0) catalog->rememberAdvance(entry->num, entry->changeSerial, units, w);
    return w;
}

double measureAdvance(Page* page, Object* fontDict, const std::string& units) {
    std::shared_ptr<PopplerDocument> bridge = bridgeForPage(page);
    if (!bridge) return 0;
    std::lock_guard<PopplerDocument> hold(*bridge);
    if (!bridge->refresh()) return 0;
    // Only the watermark's font is made: making every font of a page's
    // dictionary is what watermarking every page of a long document spent
    // most of its time on.
    Object* value = fontDict->dictGetNF(kWatermarkFont);
    if (!value->fetch(page->getXRef())->isDict()) return 0;
    GfxFontDict none(page->getXRef(), nullptr, bridge.get());
    std::shared_ptr<::GfxFont> font = none.makeFont(kWatermarkFont, value);
    if (!font) return 0;
    double w = 0;
    const char* s = units.data();
    int left = static_cast<int>(units.size());
    while (left > 0) {
        CharCode code;
        const Unicode* u = nullptr;
        int uLen = 0;
        double dx = 0, dy = 0, ox = 0, oy = 0;
        const int n = font->getNextChar(s, left, &code, &u, &uLen, &dx, &dy, &ox, &oy);
        if (n < 1) break;
        w += dx;
        s += n;
        left -= n;
    }
    return w;
}

}  // namespace

bool addTextWatermark(Page* page, double x, double y, const GString* text, int opacity, int size,
                      int angle, bool back) {
    if (!text || text->getLength() < 1 || !page || !page->getXRef() || !page->getCatalog())
        return false;
    GString encoded;
    {
        GlobalParamsRef params;
        if (!params.get() || !params->encodeForText(text, &encoded)) return false;
    }
    // The code units after the byte-order mark.
    if (encoded.getLength() < 4) return false;
    const std::string units(encoded.getCString() + 2, static_cast<size_t>(encoded.getLength() - 2));

    std::lock_guard<Page> hold(*page);
    Object* res = page->editableResources();
    Object* states = res ? Page::subDict(res, "ExtGState") : nullptr;
    Object* fonts = res ? Page::subDict(res, "Font") : nullptr;
    if (!states || !fonts) return false;

    // The name counts on from the dictionary's size, past any name that is
    // taken: an existing state is never replaced.
    const std::string gsName = Page::freeName(states, "GS", states->dictLength() + 100);
    Object* gs = Object::makeDict(nullptr);
    gs->dictSet("ca", Object::makeReal(nullptr, opacity * 0.01));
    gs->dictSet("Type", Object::makeName(nullptr, "ExtGState"));
    if (!states->dictSet(gsName.c_str(), gs)) {
        Object::dispose(&gs);
        return false;
    }
    if (!fonts->dictGet(kWatermarkFont)->isDict()) {
        Object* font = page->getCatalog()->findFont(kWatermarkFont, page->getNum());
        if (!font) return false;
        if (!fonts->dictGet(kWatermarkFont)->isDict()) fonts->dictSet(kWatermarkFont, font);
    }

    const int e = ((angle + page->getRotate()) % 360 + 360) % 360;
    if (x == -1 || y == -1) {
        const double w = textAdvance(page, fonts, units);
        if (size == 0 && w > 0) size = static_cast<int>(page->getMediaWidth() / w);
        const double l = size * w * 0.5;
        const int h = size / 2;
        const int v = l != 0 ? atanDeg(h / l) : 90;
        const double r = cosDeg(v) * l;
        if (x == -1) x = page->getMediaWidth() * 0.5 - cosDeg(e + v) * r;
        if (y == -1) y = page->getMediaHeight() * 0.5 - sinDeg(e + v) * r;
    }

    std::string operand = "<";
    char hex[3];
    for (unsigned char c : units) {
        std::snprintf(hex, sizeof hex, "%02X", c);
        operand += hex;
    }
    operand += ">";
    const char* const kFormat =
        "q\r\n0 0 0 rg\r\n0 i\r\n/%s gs\r\n0 i\r\n %07f %07f %07f %07f %07f %07f cm\r\nBT\r\n/"
        "AdobeSongStd-Light %d Tf\r\n0 Tc 0 Tw 0  Ts 100  Tz 0 Tr %s Tj ET Q\r\n";
    const int n = std::snprintf(nullptr, 0, kFormat, gsName.c_str(), cosDeg(e), sinDeg(e),
                                cosDeg(e + 90), sinDeg(e + 90), x, y, size, operand.c_str());
    if (n < 1) return false;
    std::string content(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(content.data(), content.size(), kFormat, gsName.c_str(), cosDeg(e), sinDeg(e),
                  cosDeg(e + 90), sinDeg(e + 90), x, y, size, operand.c_str());
    content.resize(static_cast<size_t>(n));
    Object* stream = page->newContentStream(content);
    return stream && page->addContentLocked(stream, back);
}

}  // namespace quillon
