#include "document/TextSearch.h"

#include <memory>

#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/TextSource.h"

namespace quillon {

namespace {

// The box of a hit grows by this much on every side.
constexpr double kHitPadding = 1.5;

bool sameHit(const TextHit& a, const TextHit& b) {
    return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

}  // namespace

std::vector<uint32_t> searchCharacters(const char16_t* text) {
    std::vector<uint32_t> out;
    if (!text) return out;
    for (const char16_t* p = text; *p; ++p) {
        uint32_t c = *p;
        // A surrogate pair is one character beyond the first plane; a lone
        // surrogate stays as it is and matches nothing.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
            ++p;
        }
        out.push_back(c);
    }
    return out;
}

DoubleRect searchHitRect(Page* page, const TextHit& hit, double* top) {
    DoubleRect rect;
    const double y = hit.yMin - kHitPadding;
    rect.x = hit.xMin - kHitPadding;
    rect.w = (hit.xMax - hit.xMin) + 2 * kHitPadding;
    rect.h = (hit.yMax - hit.yMin) + 2 * kHitPadding;
    if (top) *top = y;
    // From the text page's top-down space into the page's bottom-up one.
    const double media = page->getMediaHeight(), cropped = page->getCropHeight();
    rect.y = (media - cropped) / 2 + (cropped - (y + rect.h));
    return rect;
}

TextSearch::TextSearch(PDFDoc* doc, const std::u16string& text, bool caseSensitive, bool forward,
                       int startPage)
    : doc_(doc),
      wanted_(searchCharacters(text.c_str())),
      caseSensitive_(caseSensitive),
      forward_(forward),
      startPage_(startPage) {}

int TextSearch::run(const HitFn& onHit, const PageFn& onPage, int maxHits,
                    const std::atomic<bool>* cancel) {
    TextSource* source = doc_ ? doc_->getTextSource() : nullptr;
    if (!source || wanted_.empty() || maxHits <= 0) return 0;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const int n = doc_->getNumPages();
    const int step = forward_ ? 1 : -1;
    const int total = forward_ ? n - startPage_ + 1 : startPage_;
    int hits = 0, done = 0;
    for (int i = startPage_; i >= 1 && i <= n; i += step) {
        if (cancelled()) break;
        Page* page = doc_->getPage(i);
        std::unique_ptr<PageText> text = page ? source->readPageText(page) : nullptr;
        TextHit hit, last;
        // Each search goes on from the hit before on the page; one met
        // again means the page has no more.
        for (bool first = true; text && !cancelled(); first = false) {
            if (!text->findText(wanted_, first, caseSensitive_, !forward_, &hit)) break;
            if (!first && sameHit(hit, last)) break;
            last = hit;
            ++hits;
            if (!onHit({i, searchHitRect(page, hit)}) || hits >= maxHits) return hits;
        }
        ++done;
        if (onPage) onPage(done, total);
    }
    return hits;
}

}  // namespace quillon
