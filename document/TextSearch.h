#pragma once
// A search for text through a document that reads each page's text once, on
// whichever thread runs it, and lets it go: every hit from one page on, in
// one direction, as the view's search finds them one at a time. What the
// search dialog counts on a thread of its own and `quillon find` lists; the
// view's "find next" goes through PDFDoc::findText and the kept layouts.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/Geometry.h"

namespace quillon {

class Page;
class PDFDoc;
struct TextHit;

// One hit: its page (from 1) and its box as PDFDoc::findText gives it (grown
// by 1.5 points, in the page's bottom-up space).
struct TextSearchHit {
    int page = 0;
    DoubleRect rect;
};

class TextSearch {
  public:
    // Called for each hit in the order found; false stops the search.
    using HitFn = std::function<bool(const TextSearchHit& hit)>;
    // Called after each page with the pages done and the pages to do.
    using PageFn = std::function<void(int done, int total)>;

    // Searches doc for text from the top of startPage (its bottom, and
    // towards page 1, when not forward); letter case counts when
    // caseSensitive. The document must stay open while run() runs.
    TextSearch(PDFDoc* doc, const std::u16string& text, bool caseSensitive, bool forward,
               int startPage);

    // Runs through the pages, each read once for its text and let go, so
    // that the search holds one page's text at a time. Stops early when
    // onHit says so, after maxHits hits, or when cancel (if given) turns
    // true, which is looked at between pages and hits. The number of hits.
    int run(const HitFn& onHit, const PageFn& onPage = nullptr, int maxHits = INT32_MAX,
            const std::atomic<bool>* cancel = nullptr);

  private:
    PDFDoc* doc_;
    std::vector<uint32_t> wanted_;
    bool caseSensitive_;
    bool forward_;
    int startPage_;
};

// The characters of a UTF-16 text (a surrogate pair gives one), in reading
// order as typed (the library's search reads right-to-left runs of a page in
// reading order too); empty for no text.
std::vector<uint32_t> searchCharacters(const char16_t* text);
// The box of a hit on page as PDFDoc::findText reports it; top (when given)
// receives the top of that box in the text's top-down space.
DoubleRect searchHitRect(Page* page, const TextHit& hit, double* top = nullptr);

}  // namespace quillon
