#pragma once
// The text of a form field's appearance: one block of text (a single line,
// comb cells, or lines laid out to the field's width with separator lines)
// written as content operators, measured with the PDF library's font that
// the field's default appearance names.

#include <string>

namespace quillon {

class Catalog;
class GfxResources;
class GString;

struct FieldTextBox {
    int borderWidth = 0;
    int lineSpacing = 0;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct FieldTextStyle {
    bool multiline = false;
    int comb = 0;      // cells; below 1 no comb
    int quadding = 0;  // 0 left, 1 centred, 2 right
    bool txMarker = false;
    bool zapfDingbats = false;
};

// Appends the operators of the text (from byte index start) to buffer and
// returns the index after the last byte placed (the text's length unless
// multi-line layout ran out of room). da is the default appearance (may be
// null), resources the chain the font is looked up in (may be null).
// fontName receives the font the block selects; height, when given, the
// height the lines took. A Unicode text that the named font cannot show is
// drawn with the "AdobeSongStd-Light" font of catalog, which is added to the
// innermost resource level.
int drawFieldText(Catalog* catalog, int pageNum, GString* buffer, int start,
                  const FieldTextBox& box, const GString* text, const GString* da,
                  GfxResources* resources, const FieldTextStyle& style, std::string* fontName,
                  double* height);

// Where a line width wide starts in a box dx wide with that border: centred
// (quadding 1), right-aligned (2) or left-aligned.
double quaddedX(int quadding, double dx, double border, double width);

// The bytes to draw text with the font of the chain under fontName and their
// width at size 1: a Unicode text goes to single bytes when the font is a
// simple one and every character has a byte (PDFDocEncoding). Without a
// usable font the width is half the byte count and *measured is false.
double fieldTextWidth(GfxResources* resources, const std::string& fontName, const GString* text,
                      std::string* bytes, bool* measured);

}  // namespace quillon
