#pragma once
// The page range and page list of a print job: the range the caller asked
// for brought into the document, and the list printed from it (the fronts,
// the pause and the backs of a manual-duplex job). The list is as long as
// the range needs, whatever its length; the print loop refuses lists longer
// than it takes.

#include "document/PrintOptions.h"

namespace quillon {

class PrintPages {
  public:
    // First and last brought into 1..pageCount (a first page out of it
    // becomes 1, a last page out of it the page count); true when both were
    // 0, meaning the whole document with the range left to the person.
    static bool clampRange(int* first, int* last, int pageCount);
    // Whether first..last is a range of a document of pageCount pages.
    static bool validRange(int first, int last, int pageCount);
    // first..last in order, or with manualDuplex first, first + 2, ..., the
    // pause, first + 1, first + 3, ...
    static PDFPrintInfo list(int first, int last, bool manualDuplex);
};

}  // namespace quillon
