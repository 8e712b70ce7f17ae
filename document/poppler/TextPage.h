#pragma once
// The text layout of one page as text selection, clipboard copy and text
// export use it: blocks in the PDF library's reading order, their lines with
// per-character edges, and the operations that pick the text inside a
// rectangle and lay it out in columns.
//
// Built from the library's layout (its text blocks, lines and words); the
// per-line characters, edges, extents and rotation are gathered from the
// words, and the columns, the page's primary rotation and its primary
// direction are worked out from them as the library works out its own, since
// the library keeps its line data to itself.

#include <cstddef>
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

class TextPage {
  public:
    // Takes one reference on the library's page (null gives an empty page).
    // Columns count characters as columnMap writes them: one a character for
    // a map that writes Unicode, else one a byte; null: the map of the
    // settings' text encoding. Text is then written through the same map.
    explicit TextPage(::TextPage* libraryPage, const UnicodeMap* columnMap = nullptr);
    // A page read once for its characters (appendAllText, the boxes of its
    // blocks and lines, its primary rotation and direction): no columns are
    // worked out and no character positions kept, so every line's cols and
    // edges stay empty.
    struct TextOnly {};
    TextPage(::TextPage* libraryPage, TextOnly);
    ~TextPage();
    TextPage(const TextPage&) = delete;
    TextPage& operator=(const TextPage&) = delete;

    ::TextPage* getLibraryPage() const { return page_; }
    const std::vector<TextBlockInfo>& getBlocks() const { return blocks_; }
    bool isRawOrder() const { return false; }
    // The rotation of most characters (the lowest of equals).
    int getPrimaryRot() const { return primaryRot_; }
    // False when more characters are of right-to-left scripts than of
    // left-to-right ones.
    bool isPrimaryLR() const { return primaryLR_; }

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
    // encoding of map (the map the columns count in); eol ends the lines.
    // Right-to-left runs are written in reading order, between direction
    // marks, when map writes Unicode.
    GString* getFragmentText(std::vector<TextFragment>* frags, const UnicodeMap* map,
                             EndOfLineKind eol);
    // The text of a rectangle in the settings' text encoding and line ends.
    GString* getText(double xMin, double yMin, double xMax, double yMax);

    // All fragments share one rotation (as of the last getFragmentsInRect).
    bool isOneRotation() const { return oneRot_; }

  private:
    // The blocks and lines from the library's layout; with edges, where
    // each character starts.
    void readLayout(bool edges);
    void assignLibraryColumns(const UnicodeMap* columnMap);
    void computeCoords(TextFragment* f, bool oneRot) const;
    // Writes len characters as one piece of a line; the columns written.
    int writeFragment(const uint32_t* chars, int len, const UnicodeMap& map, GString* out) const;

    ::TextPage* page_ = nullptr;
    std::vector<TextBlockInfo> blocks_;
    bool oneRot_ = true;
    int primaryRot_ = 0;
    bool primaryLR_ = true;
};

}  // namespace quillon
