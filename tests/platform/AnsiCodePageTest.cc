// The system code page conversions. Expected bytes are the GBK (code page 936)
// codes of the characters, written out by hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"

namespace quillon {
namespace {

struct Case {
    const char* label;
    std::u16string wide;
    std::string ansi;
};

TEST(AnsiCodePage, RoundTripTable) {
    const std::vector<Case> cases = {
        {"empty", u"", ""},
        {"ASCII", u"OPTION=SAVEFILE\r\n", "OPTION=SAVEFILE\r\n"},
        {"Chinese", u"中文", "\xD6\xD0\xCE\xC4"},
        {"mixed", u"该页A",
         "\xB8\xC3\xD2\xB3"
         "A"},
        {"euro at 0x80", u"€", "\x80"},
        {"NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
        EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
    }
}

TEST(AnsiCodePage, WhatCannotBeConvertedBecomesAQuestionMark) {
    EXPECT_EQ(WideToAnsi(u"a😀b"), "a?b");  // outside the code page
    EXPECT_EQ(WideToAnsi(u"a\xD800"
                         u"b"),
              "a?b");  // lone surrogate
    EXPECT_EQ(AnsiToWide("a\xFF"
                         "b"),
              u"a?b");                      // not a GBK byte
    EXPECT_EQ(AnsiToWide("a\xD6"), u"a?");  // cut double-byte code
}

TEST(AnsiCodePage, Utf8) {
    bool clean = false;
    EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD"
                         "a\xF0\x9F\x98\x80",
                         &clean),
              u"中a😀");
    EXPECT_TRUE(clean);
    EXPECT_EQ(WideToUtf8(u"中a😀"),
              "\xE4\xB8\xAD"
              "a\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("a\xC3(", &clean), u"a\uFFFD(");
    EXPECT_FALSE(clean);
    // GBK bytes are not UTF-8: that is how answers of unknown encoding are told apart.
    Utf8ToWide("\xD6\xD0\xCE\xC4", &clean);
    EXPECT_FALSE(clean);
}

}  // namespace
}  // namespace quillon
