#pragma once
// Draws one of our pages through the PDF library: the page as our catalog
// holds it (its dictionary, our boxes, rotation and inherited resources), its
// contents, and then the annotations that our side chooses to draw. The
// library's own reading of the page tree is never asked, so a tree that the
// two readers understand differently still shows our page.
//
// The library's page classes are its own business; its content interpreter
// (Gfx) draws any page dictionary handed to it, onto a rasterising device and
// onto a text device alike.

#include "document/PdfEngine.h"

class OutputDev;  // the library's

namespace quillon {

class Page;
class PopplerDocument;
struct PrintOptions;

struct PageDrawOptions {
    double hDPI = 72;
    double vDPI = 72;
    // Degrees, added to the page's own rotation.
    int rotate = 0;
    // Draw the media box instead of the crop box.
    bool useMediaBox = false;
    // Clip to the crop box.
    bool crop = true;
    // A rectangle of device pixels to draw; sliceW < 0 draws the whole page
    // (the box without clipping to the crop box).
    int sliceX = -1;
    int sliceY = -1;
    int sliceW = -1;
    int sliceH = -1;
    // Polled by the library while it draws; true stops the page early.
    AbortCheckFn abortCheck = nullptr;
    void* abortData = nullptr;
    // Null for the screen.
    const PrintOptions* printOptions = nullptr;
};

// Draws page onto out from bridge's view of its document. False when the
// library cannot open the document. The caller holds the page's lock.
bool drawPage(PopplerDocument* bridge, Page* page, ::OutputDev* out,
              const PageDrawOptions& options);

}  // namespace quillon
