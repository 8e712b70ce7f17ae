/*
 * Writes the text of a form field's appearance as content operators and measures it with the
 * library's fonts. The text is split into glyphs by the font its default appearance names; a
 * UTF-16 text is narrowed to single bytes when that font is simple, or else switched to a fallback
 * CJK font. The glyphs are grouped into lines (multi-line), cells (comb) or one run, placed by
 * quadding, and each run is written as a hex string after the default appearance operators, which
 * are rewritten with any font or size chosen here.
 */
#include "document/poppler/FieldText.h"

// clang-format off
#include <GfxFont.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/GString.h"
#include "document/Catalog.h"
#include "document/DefaultAppearance.h"
#include "document/poppler/GfxResources.h"

namespace quillon {

namespace {

const char kFallbackFont[] = "AdobeSongStd-Light";

// The font held under exactly that tag along the chain (no stand-in).
::GfxFont* exactFont(GfxResources* resources, const std::string& tag) {
    // At most kMaxLevels levels are searched, innermost first, so the first level holding the tag
    // wins. An empty tag finds nothing.
    int n = 0;
    for (GfxResources* r = resources; r && !tag.empty() && n < GfxResources::kMaxLevels;
         r = r->getNext(), ++n)
        if (r->getFonts())
            if (::GfxFont* font = r->getFonts()->findByTag(tag.c_str())) return font;
    return nullptr;
}

bool isUnicode(const std::string& bytes) {
    return bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
}

// UTF-16BE code units (after the marker) as PDFDocEncoding bytes; false when
// a character has none.
bool narrow(const std::string& unicode, std::string* out) {
    out->clear();
    for (size_t i = 2; i + 1 < unicode.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>((static_cast<unsigned char>(unicode[i]) << 8) |
                                                    static_cast<unsigned char>(unicode[i + 1]));
        int found = -1;
        // This is a linear search over every byte but 0 for the one whose PDFDocEncoding character
        // is unit.
        for (int b = 1; b < 256 && found < 0; ++b)
            if (pdfDocEncodingToUnicode(static_cast<unsigned char>(b)) == unit) found = b;
        if (found < 0) return false;
        *out += static_cast<char>(found);
    }
    return true;
}

// One character as the font reads it.
struct Glyph {
    size_t start;
    size_t length;
    int control;     // '\r', '\n', '\t' or -1
    double advance;  // at size 1
};

std::vector<Glyph> splitGlyphs(const std::string& bytes, size_t from, ::GfxFont* font) {
    std::vector<Glyph> glyphs;
    size_t i = from;
    while (i < bytes.size()) {
        // Without a font, each byte is one glyph half a unit wide, the same estimate
        // fieldTextWidth uses.
        Glyph g{i, 1, -1, 0.5};
        if (font) {
            CharCode code = 0;
            const Unicode* u = nullptr;
            int uLen = 0;
            double dx = 0, dy = 0, ox = 0, oy = 0;
            const int n = font->getNextChar(bytes.data() + i, static_cast<int>(bytes.size() - i),
                                            &code, &u, &uLen, &dx, &dy, &ox, &oy);
            // The length is kept at one or more and at most the bytes left, so the loop always
            // moves on and stays inside the text.
            g.length = n >= 1 ? static_cast<size_t>(n) : 1;
            g.length = std::min(g.length, bytes.size() - i);
            g.advance = dx;
        }
        // Only a character whose other bytes are 0 is a control.
        unsigned value = 0;
        bool zeroHigh = true;
        for (size_t k = 0; k < g.length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if (k + 1 < g.length && b != 0) zeroHigh = false;
            value = b;
        }
        // So the bytes 00 0A make a line feed, while 01 0A do not.
        if (zeroHigh && (value == '\r' || value == '\n' || value == '\t'))
            g.control = static_cast<int>(value);
        glyphs.push_back(g);
        i += g.length;
    }
    return glyphs;
}

struct Line {
    size_t first = 0;  // glyph indices [first, end)
    size_t end = 0;
    size_t next = 0;   // where the next line starts
    double width = 0;  // at size 1
    bool stopsAtTab = false;
};

// One line from glyph `from` within maxWidth (at size 1; <= 0: no limit).
Line layOutLine(const std::vector<Glyph>& glyphs, size_t from, double maxWidth) {
    Line line;
    line.first = from;
    size_t i = from;
    while (i < glyphs.size()) {
        const Glyph& g = glyphs[i];
        if (g.control == '\r' || g.control == '\n') break;
        // A tab that starts a line yields an empty line marked stopsAtTab. A tab later in a line
        // is laid out like any other glyph.
        if (g.control == '\t' && i == from) {
            line.stopsAtTab = true;
            break;
        }
        // A character wider than the whole line still takes a line of its
        // own, so layout always moves on.
        if (i > from && maxWidth > 0 && line.width + g.advance > maxWidth) break;
        line.width += g.advance;
        ++i;
    }
    line.end = i;
    while (i < glyphs.size() && glyphs[i].control == '\t') ++i;
    while (i < glyphs.size() && (glyphs[i].control == '\r' || glyphs[i].control == '\n')) ++i;
    // The tabs, and then all line breaks that follow the line, are skipped, so \r\n or several
    // breaks in a row lead to a single new line.
    line.next = i;
    return line;
}

void appendHex(GString* out, const std::string& bytes, size_t from, size_t to) {
    // Writes the bytes [from, to) as a hex string shown with Tj; for example, "AB" becomes <4142>
    // Tj.
    out->append("<");
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = from; i < to && i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out->append(kHex[c >> 4]);
        out->append(kHex[c & 15]);
    }
    out->append("> Tj\n");
}

}  // namespace

double quaddedX(int quadding, double dx, double border, double width) {
    // For dx 100, border 1 and width 40: centred starts at 30, right-aligned at 57, and
    // left-aligned at 3, two units inside the border.
    if (quadding == 1) return (dx - width) / 2;
    if (quadding == 2) return (dx - border - 2) - width;
    return border + 2;
}

double fieldTextWidth(GfxResources* resources, const std::string& fontName, const GString* text,
                      std::string* bytes, bool* measured) {
    *bytes = text ? std::string(text->getCString(), static_cast<size_t>(text->getLength()))
                  : std::string();
    ::GfxFont* font = exactFont(resources, fontName);
    std::string narrowed;
    if (font && !font->isCIDFont() && isUnicode(*bytes) && narrow(*bytes, &narrowed))
        *bytes = narrowed;
    *measured = font != nullptr;
    // Without a font, the bytes are returned unnarrowed and the width is half a unit per byte.
    if (!font) return static_cast<double>(bytes->size()) / 2;
    double width = 0;
    for (const Glyph& g : splitGlyphs(*bytes, 0, font)) width += g.advance;
    return width;
}

int drawFieldText(Catalog* catalog, int pageNum, GString* buffer, int start,
                  const FieldTextBox& box, const GString* text, const GString* da,
                  GfxResources* resources, const FieldTextStyle& style, std::string* fontName,
                  double* height) {
    std::string bytes =
        text ? std::string(text->getCString(), static_cast<size_t>(text->getLength()))
             : std::string();
    DefaultAppearance tokens(da);
    std::string name = tokens.fontName();
    if (style.zapfDingbats) {
        // A ZapfDingbats field always uses ZaDb, whatever font the default appearance names.
        tokens.setFontToken("/ZaDb");
        name = "ZaDb";
    }
    double size = tokens.fontSize();
    ::GfxFont* font = exactFont(resources, name);

    // A simple font shows a Unicode text whose characters all have a byte in
    // it; other Unicode text needs the CJK font.
    bool narrowed = false;
    if (font && !font->isCIDFont() && isUnicode(bytes)) {
        std::string single;
        if (narrow(bytes, &single)) {
            bytes = single;
            narrowed = true;
            // start counted bytes of the UTF-16 text. Each character became one byte and the
            // marker went, so start 6 becomes 2.
            start = start <= 2 ? 0 : (start - 2) / 2;
        } else {
            // Dropping the font sends the text to the fallback font below.
            font = nullptr;
        }
    }
    const bool unicode = isUnicode(bytes);
    if (resources && !font && unicode && catalog) {
        Object* dict = catalog->findFont(kFallbackFont, pageNum);
        if (dict && dict->isDict()) {
            // The fallback font is registered in the innermost level only, and the Tf token is
            // rewritten only when the default appearance has one.
            if (resources->getFonts()) resources->getFonts()->addFont(kFallbackFont, dict);
            font = exactFont(resources, kFallbackFont);
            if (tokens.tfIndex() >= 0) tokens.setFontToken(std::string("/") + kFallbackFont);
            name = kFallbackFont;
        }
    }
    if (fontName) *fontName = name;

    const double dx = box.x2 - box.x1;
    const double dy = box.y2 - box.y1;
    const double b = box.borderWidth;
    const double spacing = box.lineSpacing;
    size_t from = static_cast<size_t>(std::max(0, start));
    if (unicode && from < 2) from = 2;
    from = std::min(from, bytes.size());
    const std::vector<Glyph> glyphs = splitGlyphs(bytes, from, font);
    size_t stoppedAt = bytes.size();

    if (style.txMarker) buffer->append("/Tx BMC\n");
    buffer->append("q\nBT\n");
    if (style.multiline) {
        // This is the room inside the border, less two units on each side. layOutLine gets it
        // divided by the size, since glyph advances are at size 1.
        const double maxWidth = dx - 2 * b - 4;
        auto lineHeight = [font](double s) { return font ? s * 1.6 : s * 0.5; };
        if (size <= 0) {
            size = 1;
            // With no size given, sizes 20 down to 1 are tried by laying out all the text. The
            // first size that leaves at least a third of itself below the last line wins;
            // otherwise the size is 1.
            for (int s = 20; s >= 1; --s) {
                double y = dy;
                for (size_t g = 0; g < glyphs.size();) {
                    const Line line = layOutLine(glyphs, g, maxWidth / s);
                    y -= spacing + lineHeight(s);
                    g = line.next;
                }
                if (y >= 0.33 * s) {
                    size = s;
                    break;
                }
            }
            tokens.setFontSize(size);
        }
        // Lines are gathered separately because the default appearance operators, which set the
        // font and the starting point at the top of the box, must come before them.
        GString lines;
        double used = 0;
        double prevX = 0;
        int placed = 0;
        size_t g = 0;
        while (g < glyphs.size()) {
            // A line that would reach below the inner border stops placement; the glyphs left over
            // give the returned index.
            if (used + spacing + size > dy - 2 * b - 4) break;
            const Line line = layOutLine(glyphs, g, size > 0 ? maxWidth / size : 0);
            if (line.end == line.first && line.stopsAtTab) {
                // A tab after the tab asks for a solid line, one tab a dashed one.
                const bool solid =
                    line.first + 1 < glyphs.size() && glyphs[line.first + 1].control == '\t';
                // The separator is drawn outside the text object, at the next line's height less
                // 3, and the text object is reopened after it.
                buffer->append(solid ? "ET\n 0 G [] 0 d" : "ET\n 0 G [3 ] 0 d ");
                const double ys = dy - (spacing + size) * placed - 3;
                buffer->appendf(" {0:.2f} {1:.2f} m", 0.0, ys);
                buffer->appendf(" {0:.2f} {1:.2f} l S BT\n", maxWidth, ys);
            } else {
                const double x = quaddedX(style.quadding, dx, b, line.width * size);
                // Td is relative, so the horizontal move is this line's start less the previous
                // line's start, and each line drops by spacing plus size.
                lines.appendf("{0:.2f} {1:.2f} Td\n", x - prevX, -(spacing + size));
                prevX = x;
                const size_t byteFrom = glyphs[line.first].start;
                const size_t byteTo =
                    line.end < glyphs.size() ? glyphs[line.end].start : bytes.size();
                appendHex(&lines, bytes, byteFrom, byteTo);
                used += spacing + size;
                ++placed;
            }
            g = line.next;
        }
        if (g < glyphs.size()) stoppedAt = glyphs[g].start;
        // The height adds one more size and the spacing to what the placed lines used.
        if (height) *height = spacing + used + size;
        GString dyText;
        dyText.appendf("{0:.2f}", dy);
        tokens.appendAt(buffer, "0", dyText.getCString());
        buffer->append(&lines);
    } else {
        const bool comb = style.comb >= 1;
        double width = 0;
        // Advances are summed only for a simple font; otherwise the width is half a unit per byte.
        if (!font || font->isCIDFont()) {
            width = static_cast<double>(bytes.size()) / 2;
        } else {
            for (const Glyph& gl : glyphs) width += gl.advance;
        }
        // The cell width is truncated to whole units; for example, dx 100, border 5 and comb 9
        // give 10.
        const int cell = comb ? static_cast<int>(dx - 2 * b) / style.comb : 0;
        if (size <= 0) {
            if (comb) {
                size = std::floor(std::min(dy - 2 * b, static_cast<double>(cell)));
            } else {
                const double byWidth = width > 0 ? (dx - 2 * b - 4) / width : dy - 2 * b;
                // For dx 100, dy 20, border 1 and width 10: min(18, 94 / 10) is 9.4, which times
                // 0.6 gives 5.64, floored to 5.
                size = std::floor(std::min(dy - 2 * b, byWidth) * 0.6);
            }
            size = std::max(size, 0.0);
            tokens.setFontSize(size);
        }
        double x;
        if (comb) {
            const double left =
                static_cast<double>(style.comb) - static_cast<double>(glyphs.size());
            x = b + 2;
            if (style.quadding == 1) x += left * cell / 2;
            if (style.quadding == 2) x += left * cell;
        } else {
            x = quaddedX(style.quadding, dx, b, width * size);
        }
        // The baseline sits 0.4 of the size below the middle of the box.
        tokens.appendAt(buffer, x, dy / 2 - 0.4 * size);
        if (comb) {
            // One cell per character (a two-byte character stays whole).
            for (size_t k = 0; k < glyphs.size(); ++k) {
                if (k > 0) buffer->appendf("{0:.2f} 0 Td\n", static_cast<double>(cell));
                appendHex(buffer, bytes, glyphs[k].start, glyphs[k].start + glyphs[k].length);
            }
        } else {
            appendHex(buffer, bytes, from, bytes.size());
        }
    }
    buffer->append("ET\nQ\n");
    if (style.txMarker) buffer->append("EMC\n");
    // Single-line text is always placed in full, so only multi-line layout returns a shorter
    // index. A narrowed stop at byte 5 maps back to 12.
    if (stoppedAt >= bytes.size()) return text ? text->getLength() : 0;
    // An index in the text as given (a narrowed text lost its marker and
    // half its bytes).
    return narrowed ? 2 + 2 * static_cast<int>(stoppedAt) : static_cast<int>(stoppedAt);
}

}  // namespace quillon
