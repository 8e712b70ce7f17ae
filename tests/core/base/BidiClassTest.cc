/*
 * Checks that bidiClassOf folds code points into four coarse classes: Latin, accented and CJK
 * letters are LeftToRight, Hebrew and Arabic (including presentation forms) RightToLeft, digits
 * plus the ES, CS and ET separators and terminators Number, and everything else Neutral. Combining
 * marks, the embedding control, NUL, the last code point and values past 0x10FFFF, up to
 * 0xFFFFFFFF, all land in Neutral rather than failing. The three predicate helpers are checked on
 * one sample each.
 */
#include <gtest/gtest.h>

#include "core/base/BidiClass.h"

namespace quillon {
namespace {

TEST(BidiClass, ClassesOfCharacters) {
    struct Case {
        uint32_t u;
        BidiClass cls;
    };
    const Case cases[] = {
        {'A', BidiClass::LeftToRight},    {'z', BidiClass::LeftToRight},
        {0x00E9, BidiClass::LeftToRight}, {0x4E00, BidiClass::LeftToRight},  // e acute, CJK
        {0x05D0, BidiClass::RightToLeft}, {0x05EA, BidiClass::RightToLeft},  // Hebrew
        {0x0627, BidiClass::RightToLeft}, {0xFEFC, BidiClass::RightToLeft},  // Arabic
        {'0', BidiClass::Number},         {'9', BidiClass::Number},
        {'+', BidiClass::Number},         {',', BidiClass::Number},     // ES, CS
        {'%', BidiClass::Number},         {0x0660, BidiClass::Number},  // ET, Arabic-Indic
        {' ', BidiClass::Neutral},        {'!', BidiClass::Neutral},
        {0x0300, BidiClass::Neutral},     {0x202B, BidiClass::Neutral},  // mark, RLE
        {0x0000, BidiClass::Neutral},     {0x10FFFF, BidiClass::Neutral},
        {0x110000, BidiClass::Neutral},   {0xFFFFFFFF, BidiClass::Neutral},
    };
    // The code point is printed in hex so a failing row names it.
    for (const Case& c : cases) EXPECT_EQ(bidiClassOf(c.u), c.cls) << std::hex << c.u;
    EXPECT_TRUE(isLeftToRight('a'));
    EXPECT_TRUE(isRightToLeft(0x05D0));
    EXPECT_TRUE(isNumberChar('5'));
    EXPECT_FALSE(isRightToLeft('a'));
}

}  // namespace
}  // namespace quillon
