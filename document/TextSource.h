#pragma once
// The text of a document's pages as the rendering engine reads it: one page's
// text layout (PageText), with what text selection, copying and search ask
// of it, and the source that makes it for a page (TextSource). The engine's
// binding implements both; the document and its views use them without
// knowing the PDF library.
//
// Coordinates are points in the page's unrotated space, from the top left
// corner of its crop box (the layout is made at 72 dpi through the crop box).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

class Catalog;
class GString;
class Page;

// The lines of a page's text, as the layout keeps them: blocks in reading
// order, their lines with per-character edges and text columns.
struct TextLineInfo {
    // 0..3: the text runs left to right, top to bottom, right to left,
    // bottom to top.
    int rot = 0;
    // The extent across the line direction (y for rotations 0 and 2, x for
    // 1 and 3).
    double ly0 = 0, ly1 = 0;
    // The box of the line's words.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // count + 1 positions along the line direction.
    std::vector<double> edges;
    std::vector<uint32_t> chars;
    // count + 1 columns: where each character starts, and where the line
    // ends, counted across the page in the columns of the text encoding.
    std::vector<int> cols;
    double fontSize = 0;
    double base = 0;
    // The index of the line's block in the page's blocks.
    size_t block = 0;
};

struct TextBlockInfo {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int rot = 0;
    // The block's first column and how many it spans.
    int col = 0;
    int nColumns = 0;
    std::vector<TextLineInfo> lines;
};

struct TextFragment {
    const TextLineInfo* line = nullptr;
    int start = 0;
    int len = 0;
    // In the line's rotation, or in the page's primary rotation when the
    // fragments of a rectangle are at mixed rotations.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double base = 0;
    int col = 0;
};

// The search hit: the box of the found text.
struct TextHit {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// The text layout of one page.
class PageText {
  public:
    virtual ~PageText() = default;

    // Strictly inside the box of some block.
    virtual bool isPointInText(double x, double y) const = 0;
    // The pieces of lines inside the rectangle; their number. Null list: 0.
    // The fragments point into this layout and are good as long as it is.
    virtual int getFragmentsInRect(std::vector<TextFragment>* list, double xMin, double yMin,
                                   double xMax, double yMax) = 0;
    // The fragments' text laid out in reading order and columns, as UTF-8
    // (what the clipboard takes).
    virtual std::string getFragmentTextUtf8(std::vector<TextFragment>* frags) = 0;
    // The text of a rectangle in the engine's text encoding and line ends;
    // a new string the caller owns.
    virtual GString* getText(double xMin, double yMin, double xMax, double yMax) = 0;
    // Every line, each character in the engine's text encoding, CR LF after
    // each line.
    virtual void appendAllText(GString* out) const = 0;
    // Searches for text (one value a character): from the top (from
    // the bottom when backward) when startAtTop, else on from this page's
    // last hit; down to the bottom (up to the top). The first hit in that
    // direction in hit; false when none.
    virtual bool findText(const std::vector<uint32_t>& text, bool startAtTop, bool caseSensitive,
                          bool backward, TextHit* hit) = 0;

  protected:
    PageText() = default;
    PageText(const PageText&) = default;
    PageText& operator=(const PageText&) = default;
};

// Makes and keeps the text layouts of pages. Callable from any thread: a
// page's layout is made under the page's lock. A layout itself is used by
// one thread at a time: the one that asked for it (a layout remembers its
// last search hit and the columns it last counted).
class TextSource {
  public:
    virtual ~TextSource() = default;

    // The text layout of page, made on first use and kept while it is among
    // the layouts of its document used last (a bounded number); a holder of
    // the pointer keeps it alive past that, and the page answers with it
    // again meanwhile. Null when it cannot be made.
    virtual std::shared_ptr<PageText> getPageText(Page* page) = 0;
    // The page's text read for one use and kept by nobody else, for a pass
    // over the whole document that should hold one page at a time (its
    // text, searching it; no columns or selection). Null when it cannot be
    // made.
    virtual std::unique_ptr<PageText> readPageText(Page* page) = 0;
    // True when text can be written in the engine's text encoding (its map
    // can be had).
    virtual bool haveTextEncoding() = 0;
    // Every page of the catalog in its order: the page's text in the text
    // encoding, a form feed after each page. A page whose layout nobody kept
    // is read and let go, so an export holds one page's text at a time.
    // False without pages, an output or the text encoding.
    virtual bool exportText(Catalog* catalog, GString* out) = 0;

  protected:
    TextSource() = default;
    TextSource(const TextSource&) = default;
    TextSource& operator=(const TextSource&) = default;
};

}  // namespace quillon
