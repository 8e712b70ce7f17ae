#pragma once
// The page edits that need the PDF library's fonts and colour spaces, as the
// rendering engine makes them for Page::addTextWatermark and
// Page::convertToGray (document/Page.h says what they do).

namespace quillon {

class GString;
class Page;

// Lays one line of text over the page (under it with back); see
// Page::addTextWatermark. Takes the page's lock.
bool addTextWatermark(Page* page, double x, double y, const GString* text, int opacity, int size,
                      int angle, bool back);
// Turns what the page shows gray; see Page::convertToGray. Takes the page's
// lock and tells the page's observers when anything changed.
bool convertPageToGray(Page* page);

}  // namespace quillon
