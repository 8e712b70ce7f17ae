#pragma once
// What the document asks of the rendering engine's text layer, for the text
// page of one of our pages (Page::getTextPage): its text in the engine's
// text encoding and a search in it. Nothing here names the PDF library's
// types beyond a forward declaration; the bridge (document/poppler/)
// defines these, so a program that uses them links the bridge.

#include <cstdint>
#include <vector>

class TextPage;  // the PDF library's

namespace quillon {

class GString;

// The search hit: the box of the found text in the text page's space
// (points, from the top left corner of the crop box).
struct TextHit {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// True when the map of the engine's text encoding can be had.
bool haveTextEncoding();

// Appends every line of the page, each character in the engine's text
// encoding, CR LF after each line. False (nothing appended) without a page,
// an output or the text encoding's map.
bool appendTextPageText(::TextPage* page, GString* out);

// Searches the page for text: from the top (from the bottom when backward)
// when startAtTop, else on from the page's last hit; down to the bottom (up
// to the top). The first hit in that direction, in hit; false when none.
bool findOnTextPage(::TextPage* page, const std::vector<uint32_t>& text, bool startAtTop,
                    bool caseSensitive, bool backward, TextHit* hit);

// The engine settings ask for the drawing commands to be printed.
bool enginePrintsCommands();

}  // namespace quillon
