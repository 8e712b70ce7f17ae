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
#include <optional>
#include <string>
#include <vector>

#include "document/TextSource.h"
#include "document/poppler/GlobalParams.h"

class TextPage;  // the library's

namespace quillon {

class GString;
class UnicodeMap;

class TextPage final : public PageText {
  public:
    // Takes one reference on the library's page (null gives an empty page).
    // Columns count characters as columnMap writes them: one a character for
    // a map that writes Unicode, else one a byte; null: the map of the
    // settings' text encoding. Text written through a map that counts the
    // other way has its columns counted again first (getFragmentText).
    explicit TextPage(::TextPage* libraryPage, const UnicodeMap* columnMap = nullptr);
    // A page read once for its characters (appendAllText, the boxes of its
    // blocks and lines, its primary rotation and direction): no columns are
    // worked out and no character positions kept, so every line's cols and
    // edges stay empty.
    struct TextOnly {};
    TextPage(::TextPage* libraryPage, TextOnly);
    ~TextPage() override;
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
    // each line; through a map that writes Unicode, right-to-left runs in
    // reading order between direction marks (as getFragmentText).
    void appendAllText(GString* out, const UnicodeMap* map) const;
    // The same through the map of the settings' text encoding (nothing when
    // it cannot be had).
    void appendAllText(GString* out) const override;
    // Strictly inside the box of some block.
    bool isPointInText(double x, double y) const override;
    // The pieces of lines inside the rectangle; their number. Null list: 0.
    int getFragmentsInRect(std::vector<TextFragment>* list, double xMin, double yMin, double xMax,
                           double yMax) override;
    static void assignColumns(TextFragment** frags, int n, bool oneRot);
    // The fragments' text laid out in reading order and columns, in the text
    // encoding of map (the map the columns count in); eol ends the lines.
    // Right-to-left runs are written in reading order, between direction
    // marks, when map writes Unicode.
    GString* getFragmentText(std::vector<TextFragment>* frags, const UnicodeMap* map,
                             EndOfLineKind eol);
    // In UTF-8 with the settings' line ends, every character kept (the
    // 8-bit text encoding is for hosts); empty without the UTF-8 map.
    std::string getFragmentTextUtf8(std::vector<TextFragment>* frags) override;
    // The text of a rectangle through map, with the settings' line ends.
    GString* getText(double xMin, double yMin, double xMax, double yMax, const UnicodeMap* map);
    // The text of a rectangle in the settings' text encoding and line ends.
    GString* getText(double xMin, double yMin, double xMax, double yMax) override;
    // Through the library's search on its page (which keeps the last hit).
    // text holds characters (UTF-32).
    bool findText(const std::vector<uint32_t>& text, bool startAtTop, bool caseSensitive,
                  bool backward, TextHit* hit) override;

    // All fragments share one rotation (as of the last getFragmentsInRect).
    bool isOneRotation() const { return oneRot_; }

  private:
    // The blocks and lines from the library's layout; with edges, where
    // each character starts.
    void readLayout(bool edges);
    void assignLibraryColumns(const UnicodeMap* columnMap);
    // Counts the columns again when map writes characters another way (one
    // column a character, or one a byte) than they were counted in.
    void useColumnsOf(const UnicodeMap& map);
    void computeCoords(TextFragment* f, bool oneRot) const;
    // Writes len characters as one piece of a line; the columns written.
    int writeFragment(const uint32_t* chars, int len, const UnicodeMap& map, GString* out) const;

    ::TextPage* page_ = nullptr;
    std::vector<TextBlockInfo> blocks_;
    // Whether the columns count characters (true) or the bytes of an 8-bit
    // encoding (false); none for a page read for its text alone.
    std::optional<bool> columnsUnicode_;
    bool oneRot_ = true;
    int primaryRot_ = 0;
    bool primaryLR_ = true;
};

}  // namespace quillon
