#pragma once
// The text layout of one page as text selection, clipboard copy and text
// export use it: blocks in the PDF library's reading order, their lines with
// per-character edges, and the operations that pick the text inside a
// rectangle and lay it out in columns.
//
// Built from the library's layout (its text blocks, lines and words); the
// per-line characters, edges, extents and rotation are gathered from the
// words, since the library keeps its own line data to itself.

#include <cstdint>
#include <vector>

#include "document/poppler/GlobalParams.h"

class TextPage;  // the library's

namespace quillon {

class GString;
class UnicodeMap;

struct TextLineInfo {
    // 0..3: the text runs left to right, top to bottom, right to left,
    // bottom to top.
    int rot = 0;
    // The extent across the line direction (y for rotations 0 and 2, x for
    // 1 and 3).
    double ly0 = 0, ly1 = 0;
    // count + 1 positions along the line direction.
    std::vector<double> edges;
    std::vector<uint32_t> chars;
    std::vector<int> cols;
    double fontSize = 0;
    double base = 0;
};

struct TextBlockInfo {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::vector<TextLineInfo> lines;
};

struct TextFragment {
    const TextLineInfo* line = nullptr;
    int start = 0;
    int len = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double base = 0;
    int col = 0;
};

class TextPage {
  public:
    // Takes one reference on the library's page (null gives an empty page).
    explicit TextPage(::TextPage* libraryPage);
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    ::TextPage* getLibraryPage() const { return page_; }
    const std::vector<TextBlockInfo>& getBlocks() const { return blocks_; }
    bool isRawOrder() const { return false; }

    // Every line of every block, each character through map, CR LF after
    // each line.
    void appendAllText(GString* out, const UnicodeMap* map) const;
    // Strictly inside the box of some block.
    bool isPointInText(double x, double y) const;
    // The pieces of lines inside the rectangle; their number. Null list: 0.
    int getFragmentsInRect(std::vector<TextFragment>* list, double xMin, double yMin, double xMax,
                           double yMax);
    static void assignColumns(TextFragment** frags, int n, bool oneRot);
    // The fragments' text laid out in reading order and columns, in the text
    // encoding of map; eol ends the lines.
    GString* getFragmentText(std::vector<TextFragment>* frags, const UnicodeMap* map,
                             EndOfLineKind eol);
    // The text of a rectangle in the settings' text encoding and line ends.
    GString* getText(double xMin, double yMin, double xMax, double yMax);

    // All fragments share one rotation (as of the last getFragmentsInRect).
    bool isOneRotation() const { return oneRot_; }

  private:
    void computeCoords(TextFragment* f) const;

    ::TextPage* page_ = nullptr;
    std::vector<TextBlockInfo> blocks_;
    bool oneRot_ = true;
    int primaryRot_ = 0;
};

}  // namespace quillon
