#pragma once
// The appearance streams of form fields: what the rendering engine does for
// Annot::generateFieldAppearance, and the drawing operators it writes with.

namespace quillon {

class Annot;
class GString;
class Object;

// Builds the appearance of a widget annotation from its field and the
// AcroForm dictionary (its default resources and appearance) in the
// annotation's appearance buffer and installs it with setAppearanceContent
// (displayOnly: with showAppearanceContent, neither the annotation's
// dictionary nor the form's resources changed); 0 for other annotations or
// when nothing was drawn.
int generateFieldAppearance(Annot* annot, Object* acroForm, bool displayOnly = false);

// Appends a colour operator for the colour array (1, 3 or 4 numbers), for
// filling or stroking, lightened (adjustment > 0) or darkened (< 0).
void appendColor(GString* buf, Object* colorArray, bool fill, int adjustment);
// Appends a circle, filled or stroked.
void appendCircle(GString* buf, double cx, double cy, double r, bool fill);
// Appends the upper-left and the lower-right half of a circle, stroked.
void appendCircleTopLeft(GString* buf, double cx, double cy, double r);
void appendCircleBottomRight(GString* buf, double cx, double cy, double r);

}  // namespace quillon
