#pragma once
// The writing direction of a character, as far as text extraction reorders
// lines by it: letters of left-to-right scripts, letters of right-to-left
// scripts (Hebrew, Arabic, ...), the characters of numbers, and the rest.
// Built from the Unicode database (scripts/make_bidi_table.py).

#include <cstdint>

namespace quillon {

enum class BidiClass : uint8_t { Neutral, LeftToRight, RightToLeft, Number };

BidiClass bidiClassOf(uint32_t u);

inline bool isLeftToRight(uint32_t u) {
    return bidiClassOf(u) == BidiClass::LeftToRight;
}
inline bool isRightToLeft(uint32_t u) {
    return bidiClassOf(u) == BidiClass::RightToLeft;
}
inline bool isNumberChar(uint32_t u) {
    return bidiClassOf(u) == BidiClass::Number;
}

}  // namespace quillon
