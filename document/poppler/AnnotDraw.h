#pragma once
// An annotation drawn into the page the PDF library is interpreting: when
// printing its "WM" appearance first, then its appearance, each over the
// rectangle, as our annotation layer chooses them (Annot::isDrawn,
// Annot::getAppearance). An annotation without an appearance stream (a
// highlight, a square, a link's border) is drawn the way the library draws
// one: its annotation classes make the appearance from the dictionary's
// entries (colours, border, geometry), so the page shows what other readers
// show. Widgets are left to our form, which makes their appearances.

class Gfx;     // the library's
class PDFDoc;  // the library's

namespace quillon {

class Annot;
struct PrintOptions;

// Call under the page's lock and the bridge's lock (doc is the bridge's
// document); takes the table's lock while it reads.
void drawAnnot(Annot* annot, ::PDFDoc* doc, ::Gfx* gfx, const PrintOptions* printOptions);

}  // namespace quillon
