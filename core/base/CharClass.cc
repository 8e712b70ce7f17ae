#include "core/base/CharClass.h"

namespace quillon {

namespace {

constexpr unsigned char classTable(unsigned c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case 0x20:
            return 1;
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%':
            return 2;
        default:
            return 0;
    }
}

}  // namespace

#define Q_ROW(b)                                                                                   \
    classTable(b + 0), classTable(b + 1), classTable(b + 2), classTable(b + 3), classTable(b + 4), \
        classTable(b + 5), classTable(b + 6), classTable(b + 7), classTable(b + 8),                \
        classTable(b + 9), classTable(b + 10), classTable(b + 11), classTable(b + 12),             \
        classTable(b + 13), classTable(b + 14), classTable(b + 15)
const unsigned char specialChars[256] = {Q_ROW(0x00), Q_ROW(0x10), Q_ROW(0x20), Q_ROW(0x30),
                                         Q_ROW(0x40), Q_ROW(0x50), Q_ROW(0x60), Q_ROW(0x70),
                                         Q_ROW(0x80), Q_ROW(0x90), Q_ROW(0xA0), Q_ROW(0xB0),
                                         Q_ROW(0xC0), Q_ROW(0xD0), Q_ROW(0xE0), Q_ROW(0xF0)};
#undef Q_ROW

}  // namespace quillon
