#pragma once
// An annotation drawn into the page the PDF library is interpreting: when
// printing its "WM" appearance first, then its appearance, each over the
// rectangle, as our annotation layer chooses them (Annot::isDrawn,
// Annot::getAppearance).

class Gfx;  // the library's

namespace quillon {

class Annot;
struct PrintOptions;

// Call under the page's lock; takes the table's lock while it reads.
void drawAnnot(Annot* annot, ::Gfx* gfx, const PrintOptions* printOptions);

}  // namespace quillon
