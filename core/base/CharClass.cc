/*
 * Fills a 256-entry table with charClassOf of every byte value, so that a byte's class is read by
 * indexing the table with it.
 */
#include "core/base/CharClass.h"

namespace quillon {

// Expands to the sixteen entries for bytes b through b + 15, in order.
#define Q_ROW(b)                                                                          \
    charClassOf(b + 0), charClassOf(b + 1), charClassOf(b + 2), charClassOf(b + 3),       \
        charClassOf(b + 4), charClassOf(b + 5), charClassOf(b + 6), charClassOf(b + 7),   \
        charClassOf(b + 8), charClassOf(b + 9), charClassOf(b + 10), charClassOf(b + 11), \
        charClassOf(b + 12), charClassOf(b + 13), charClassOf(b + 14), charClassOf(b + 15)
// Sixteen rows from 0x00 to 0xF0 cover every byte, so specialChars[c] holds charClassOf(c) for
// each c from 0 to 255.
const unsigned char specialChars[256] = {Q_ROW(0x00), Q_ROW(0x10), Q_ROW(0x20), Q_ROW(0x30),
                                         Q_ROW(0x40), Q_ROW(0x50), Q_ROW(0x60), Q_ROW(0x70),
                                         Q_ROW(0x80), Q_ROW(0x90), Q_ROW(0xA0), Q_ROW(0xB0),
                                         Q_ROW(0xC0), Q_ROW(0xD0), Q_ROW(0xE0), Q_ROW(0xF0)};
#undef Q_ROW

}  // namespace quillon
