// The system code page conversions. Expected bytes are the GBK (code page 936)
// codes of the characters, written out by hand.

#include <gtest/gtest.h>
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/AnsiCodePage.h"

namespace quillon {
namespace {

struct RoundTrip {
    const char* label;
    std::u16string wide;
    std::string ansi;
};

TEST(AnsiCodePage, RoundTripTable) {
    const std::vector<RoundTrip> cases = {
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

TEST(AnsiCodePage, Utf8ReplacementsTable) {
    struct Utf8Case {
        const char* label;
        std::string utf8;
        std::u16string wide;
    };
    const std::vector<Utf8Case> cases = {
        {"empty", "", u""},
        {"NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"a byte order mark is a character",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa"},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"continuation byte alone",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"two-byte form of ASCII, byte by byte",
         "\xC0\x80"
         "a",
         u"\uFFFD\uFFFDa"},
        {"three-byte overlong", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate",
         "\xED\xA0\x80"
         "a",
         u"\uFFFD\uFFFD\uFFFDa"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"0xFE and 0xFF",
         "\xFE\xFF"
         "a",
         u"\uFFFD\uFFFDa"},
        {"a sequence broken by ASCII, byte by byte",
         "\xE4\xB8"
         "a",
         u"\uFFFD\uFFFDa"},
        // Input that ends inside a character gives one replacement, however
        // far the character had come and whether or not it could have been
        // valid.
        {"cut at the end", "a\xE4\xB8", u"a\uFFFD"},
        {"cut overlong at the end", "a\xE0\x80", u"a\uFFFD"},
        {"cut surrogate at the end", "a\xED\xA0", u"a\uFFFD"},
        {"cut six-byte form at the end", "a\xFC\x80\x80\x80\x80", u"a\uFFFD"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool clean = false;
        EXPECT_EQ(Utf8ToWide(c.utf8, &clean), c.wide);
        EXPECT_EQ(clean, c.wide.find(u'\uFFFD') == std::u16string::npos);
    }
    // Lone surrogates on the way back, one replacement each.
    EXPECT_EQ(WideToUtf8(u"a\xDC00"
                         u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(WideToUtf8(u"\xD800\xD800\xDC00"), "\xEF\xBF\xBD\xF0\x90\x80\x80");
    EXPECT_EQ(WideToUtf8(u"a\xD83D"), "a\xEF\xBF\xBD");
}

// The system's converter, with the replacement rule the conversions keep:
// one replacement for a bad unit and on to the next byte, one for input cut
// short and stop.
class IconvOracle {
  public:
    IconvOracle(const char* to, const char* from, size_t step, std::string replacement)
        : cd_(iconv_open(to, from)), step_(step), replacement_(std::move(replacement)) {}
    ~IconvOracle() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    std::string convert(const std::string& in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char buffer[256];
            char* dst = buffer;
            size_t room = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (rc != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            out += replacement_;
            if (errno != EILSEQ) break;
            src += step_;
            left -= step_;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t cd_;
    size_t step_;
    std::string replacement_;
};

std::string wideBytes(std::u16string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(AnsiCodePage, Utf8AsTheSystemConverterHasIt) {
    const char* wide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    const std::u16string fffd = u"\uFFFD";
    IconvOracle toWide(wide, "UTF-8", 1, wideBytes(fffd));
    ASSERT_TRUE(toWide.ok());
    int differ = 0;
    auto check = [&](const std::string& utf8) {
        if (wideBytes(Utf8ToWide(utf8)) != toWide.convert(utf8) && ++differ <= 5) {
            std::string hex;
            for (unsigned char c : utf8)
                hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
            ADD_FAILURE() << "UTF-8 " << hex;
        }
    };
    // Every one- and two-byte input, then longer ones made of the bytes
    // where the rules change.
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) check({static_cast<char>(a), static_cast<char>(b)});
    }
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                   0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4,
                                   0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string utf8;
        for (size_t length = 3 + random() % 6; utf8.size() < length;)
            utf8.push_back(static_cast<char>(edges[random() % sizeof edges]));
        check(utf8);
    }
    EXPECT_EQ(differ, 0);

    // And back: every unit alone, and runs of the units around surrogates.
    IconvOracle toUtf8("UTF-8", wide, 2, "\xEF\xBF\xBD");
    ASSERT_TRUE(toUtf8.ok());
    for (unsigned u = 0; u < 0x10000; ++u) {
        const std::u16string text(1, static_cast<char16_t>(u));
        ASSERT_EQ(WideToUtf8(text), toUtf8.convert(wideBytes(text))) << std::hex << u;
    }
    const char16_t units[] = {0x0041, 0x07FF, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000};
    for (int n = 0; n < 20000; ++n) {
        std::u16string text;
        for (size_t length = 1 + random() % 5; text.size() < length;)
            text.push_back(units[random() % std::size(units)]);
        ASSERT_EQ(WideToUtf8(text), toUtf8.convert(wideBytes(text)));
    }
}

}  // namespace
}  // namespace quillon
