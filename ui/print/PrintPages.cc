/*
 * Turns the range a print job asks for into the pages it prints. clampRange pulls each end into
 * the document on its own and reports the "both 0" request for the whole document. validRange
 * tests a range as it stands. list builds the page order, and in manual duplex it gives the
 * odd-offset fronts, a pause marker and then the backs.
 */
#include "ui/print/PrintPages.h"

#include <cstddef>

namespace quillon {

bool PrintPages::clampRange(int* first, int* last, int pageCount) {
    const bool all = *first == 0 && *last == 0;
    // Each end is fixed separately: with 5 pages, first 0 and last 0 become 1..5 and the call
    // answers true; first 7 and last 3 become 1..3. A first page beyond last is left for
    // validRange to refuse.
    if (*first < 1 || *first > pageCount) *first = 1;
    if (*last < 1 || *last > pageCount) *last = pageCount;
    return all;
}

bool PrintPages::validRange(int first, int last, int pageCount) {
    return first >= 1 && first <= last && last <= pageCount;
}

PDFPrintInfo PrintPages::list(int first, int last, bool manualDuplex) {
    PDFPrintInfo info;
    // A range that starts before page 1 or runs backwards gives an empty list that is not duplex.
    if (first < 1 || last < first) return info;
    // The range holds last - first + 1 pages, and one more slot is kept for the duplex pause.
    info.pages.reserve(static_cast<size_t>(last - first) + 2);
    if (!manualDuplex) {
        for (int p = first; p <= last; ++p) info.pages.push_back(p);
        return info;
    }
    info.duplex = true;
    // int steps of 2 from a page near INT_MAX would overflow: step in 64 bits.
    for (long long p = first; p <= last; p += 2) info.pages.push_back(static_cast<int>(p));
    // With first 3, last 7 and duplex, the list is 3, 5, 7, pause, 4, 6; with first equal to last,
    // it is that page, the pause, and no backs.
    info.pages.push_back(PDFPrintInfo::kDuplexPause);
    for (long long p = static_cast<long long>(first) + 1; p <= last; p += 2)
        info.pages.push_back(static_cast<int>(p));
    return info;
}

}  // namespace quillon
