#pragma once
// A shading turned gray for the gray edit (PageGray.cc): the PDF library
// parses the shading and gives its colour at every input of its function,
// which becomes a sampled function of the gray of that colour in DeviceGray.
// Whatever the shading's colour space and functions (ICC-based, separations,
// PostScript calculators, stitching), the gray shading paints what the
// original paints, in gray.

namespace quillon {

class Object;
class XRef;

// shading (a dictionary, or a stream for a mesh; as held, references
// resolved) painted in gray: a new indirect object of xref with the same
// entries but for its colour space (DeviceGray), its function (sampled from
// the original's colours) and its background (grayed). Null when the shading
// paints in gray already, when the library cannot parse it, or when its
// colours are not given by a function (a mesh whose vertices carry them).
Object* grayShading(XRef* xref, Object* shading);

}  // namespace quillon
