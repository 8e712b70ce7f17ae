#pragma once
// The links of one page: its annotations of subtype Link, in the order of the
// page's "Annots", each with its rectangle and its action as the PDF library's
// link classes read it (an action dictionary, or a destination that becomes a
// go-to action), handed on as PageLink records. Made from the page dictionary
// our catalog holds, so the links are those of our page whatever the library
// makes of the page tree.

#include "document/PdfEngine.h"

class LinkAction;  // the library's

namespace quillon {

class Page;
class PopplerDocument;

// The links of page, read through bridge (its actions resolve there) with
// the base URI of the page's catalog. The caller holds the page's lock.
PageLinks readPageLinks(PopplerDocument* bridge, Page* page);

// What the library's action says, as a link of rectangle x1, y1, x2, y2
// (ordered); a null action is a link of unknown kind.
PageLink pageLinkOf(const ::LinkAction* action, double x1, double y1, double x2, double y2);

}  // namespace quillon
