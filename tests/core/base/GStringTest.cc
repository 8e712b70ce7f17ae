/*
 * Tests for GString and GWideString, mostly as tables of Case records run in a loop, with
 * test::bytesOf reading a GString's bytes by length so embedded NULs show up. GString is covered
 * for buffer growth and reuse, construction with its hex flag, and conversion of wide text to
 * UTF-16 big-endian bytes. It is also covered for editing when the source points into its own
 * buffer, signed byte comparison, digit parsing and conversion to wide text. The rest covers PDF
 * date writing and parsing and the brace-placeholder formatted append. Date tests that switch
 * zones set TZ through test::ScopedEnv and call tzset so the C library rereads it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::bytesOf;

// Builds the string from pointer and length, so zero units inside the text are kept instead of
// ending the copy.
std::u16string unitsOf(const GWideString& s) {
    return std::u16string(s.getCString(), static_cast<size_t>(s.getLength()));
}

// ---- capacity and buffer handling ----

TEST(GStringCapacity, FollowsTheDoublingThenMegabyteRule) {
    // Each row pairs a content length with the buffer size capacityFor must give for it.
    struct Case {
        int length;
        int capacity;
    };
    // Below one megabyte the capacity is the next power of two strictly above the length, at least
    // 8, leaving room for the terminating NUL: 8 gives 16, 1000 gives 1024. From there it is the
    // next multiple of 1048576 strictly above: 1048576 gives 2097152. In the last row the length
    // is one below 2047 * 1048576, so that multiple is the answer.
    const Case cases[] = {
        {0, 8},
        {1, 8},
        {7, 8},
        {8, 16},
        {15, 16},
        {16, 32},
        {31, 32},
        {32, 64},
        {1000, 1024},
        {524288, 1048576},
        {1048575, 1048576},
        {1048576, 2097152},
        {1500000, 2097152},
        {2097151, 2097152},
        {2097152, 3145728},
        {INT_MAX - 1048576, 2047 * 1048576},  // the largest length held
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GString::capacityFor(c.length), c.capacity) << "length " << c.length;
    }
}

// Compares buffer addresses to check that a new buffer is taken only when the needed capacity
// rises.
TEST(GStringCapacity, ReallocatesOnlyWhenTheCapacityChanges) {
    GString s;
    const char* first = s.getCString();
    s.append("1234567");  // 7 bytes: still capacity 8
    EXPECT_EQ(s.getCString(), first);
    // Eight bytes plus the NUL need 9, so the capacity goes from 8 to 16 and the address changes.
    s.append('8');  // 8 bytes: capacity 16
    EXPECT_NE(s.getCString(), first);
    EXPECT_EQ(bytesOf(s), "12345678");
    EXPECT_EQ(s.getCString()[8], '\0');
}

// Shrinking never gives memory back: the 20-byte text sits in a 32-byte buffer, and both del and
// clear leave the same address with a NUL written at the new end.
TEST(GStringCapacity, ClearAndDelKeepTheBuffer) {
    GString s("0123456789abcdefghij");
    const char* buffer = s.getCString();
    s.del(0, 15);
    EXPECT_EQ(s.getCString(), buffer);
    EXPECT_EQ(bytesOf(s), "fghij");
    s.clear();
    EXPECT_EQ(s.getCString(), buffer);
    EXPECT_EQ(s.getLength(), 0);
    EXPECT_EQ(s.getCString()[0], '\0');
    // A short text after clearing fits the kept buffer.
    s.append("xyz");
    EXPECT_EQ(bytesOf(s), "xyz");
}

// Sixteen rounds of 100001 bytes reach 1600016 bytes, so growth passes from doubling to megabyte
// steps. The single-character appends check that the per-byte path also keeps the text and the
// terminator.
TEST(GStringCapacity, GrowsAcrossTheMegabyteStep) {
    GString s;
    std::string expected;
    const std::string chunk(100000, 'q');
    for (int i = 0; i < 16; ++i) {
        s.append(chunk.c_str(), static_cast<int>(chunk.size()));
        s.append(static_cast<char>('a' + i));
        expected += chunk;
        expected += static_cast<char>('a' + i);
    }
    EXPECT_EQ(s.getLength(), static_cast<int>(expected.size()));
    EXPECT_EQ(bytesOf(s), expected);
    EXPECT_EQ(s.getCString()[s.getLength()], '\0');
}

// ---- construction ----

TEST(GStringConstruct, HexFlagOfEachForm) {
    // The third argument is stored as the hex flag as given, even a value such as 7.
    GString literal("ab", 2, 0);
    GString hexed("ab", 2, 1);
    GString other("ab", 2, 7);
    EXPECT_EQ(literal.getHexFlag(), 0);
    EXPECT_EQ(hexed.getHexFlag(), 1);
    EXPECT_EQ(other.getHexFlag(), 7);
    // Every other constructor shown yields flag 1, including the wide and date forms.
    EXPECT_EQ(GString().getHexFlag(), 1);
    EXPECT_EQ(GString("x").getHexFlag(), 1);
    EXPECT_EQ(GString(u"x", 0).getHexFlag(), 1);
    DateRec date;
    EXPECT_EQ(GString(&date).getHexFlag(), 1);
    // Copies are hexadecimal whatever the source held.
    EXPECT_EQ(GString(&literal).getHexFlag(), 1);
    // The substring form (source, start, count) also resets the flag to 1.
    EXPECT_EQ(GString(&literal, 0, 1).getHexFlag(), 1);
    // copy() returns a new heap object that the caller deletes.
    GString* copy = literal.copy();
    EXPECT_EQ(copy->getHexFlag(), 1);
    EXPECT_EQ(bytesOf(*copy), "ab");
    delete copy;
}

// An explicit length keeps embedded NULs through plain copies and substring copies alike, and a
// NUL is still written one past the end.
TEST(GStringConstruct, BytesKeepNuls) {
    const char bytes[] = {'a', '\0', 'b', '\0'};
    GString s(bytes, 4, 0);
    EXPECT_EQ(s.getLength(), 4);
    EXPECT_EQ(bytesOf(s), std::string(bytes, 4));
    EXPECT_EQ(s.getCString()[4], '\0');
    GString copy(&s);
    EXPECT_EQ(bytesOf(copy), std::string(bytes, 4));
    GString middle(&s, 1, 2);
    EXPECT_EQ(bytesOf(middle), std::string("\0b", 2));
}

TEST(GStringConstruct, EmptyForms) {
    EXPECT_EQ(GString().getLength(), 0);
    EXPECT_STREQ(GString().getCString(), "");
    EXPECT_EQ(GString("").getLength(), 0);
    // Null input to the wide and date constructors gives an empty string.
    EXPECT_EQ(GString(static_cast<const char16_t*>(nullptr), 0).getLength(), 0);
    EXPECT_EQ(GString(static_cast<const DateRec*>(nullptr)).getLength(), 0);
}

// The output is the FE FF marker followed by each unit high byte first, so its length is 2 plus
// twice the unit count.
TEST(GStringConstruct, WideTextBecomesUtf16BigEndianWithMarker) {
    struct Case {
        const char16_t* wide;
        int count;
        std::string bytes;
    };
    // A count of 0 reads the wide text up to its first zero unit. A positive count takes exactly
    // that many units: u"AB" with count 1 gives the marker plus one pair, 4 bytes.
    const Case cases[] = {
        {u"AB", 0, std::string("\xFE\xFF\x00\x41\x00\x42", 6)},
        {u"AB", 1, std::string("\xFE\xFF\x00\x41", 4)},
        {u"\u4E2D\u00E9", 0, std::string("\xFE\xFF\x4E\x2D\x00\xE9", 6)},
        {u"", 0, std::string("\xFE\xFF", 2)},
        // An explicit count takes NUL units along.
        {u"A\0B", 3, std::string("\xFE\xFF\x00\x41\x00\x00\x00\x42", 8)},
    };
    for (const Case& c : cases) {
        GString s(c.wide, c.count);
        EXPECT_EQ(bytesOf(s), c.bytes);
        EXPECT_EQ(s.getLength(), static_cast<int>(c.bytes.size()));
        EXPECT_TRUE(s.isUnicode());
    }
}

// ---- editing ----

TEST(GStringEdit, AppendForms) {
    // Each append returns the string, so the forms chain: char, C text, GString, and pointer with
    // length.
    GString s;
    GString other("cd");
    s.append('a')->append("b")->append(&other)->append("ef\0gh", 5);
    EXPECT_EQ(bytesOf(s), std::string("abcdef\0gh", 9));
    EXPECT_EQ(s.getCString()[9], '\0');
    // A null pointer, or an explicit length of 0, appends nothing.
    s.append(static_cast<const char*>(nullptr));
    s.append("xyz", 0);
    EXPECT_EQ(s.getLength(), 9);
}

// Seven bytes sit in a capacity-8 buffer, so appending the string to itself moves the text to a
// new buffer while its own bytes are the source.
TEST(GStringEdit, AppendOfItsOwnText) {
    GString s("abcdefg");  // 7 bytes: the next append reallocates
    s.append(&s);
    EXPECT_EQ(bytesOf(s), "abcdefgabcdefg");
    // The source pointer lies inside the buffer being appended to.
    s.append(s.getCString() + 1, 3);
    EXPECT_EQ(bytesOf(s), "abcdefgabcdefgbcd");
}

TEST(GStringEdit, InsertAndDel) {
    GString s("abc");
    // Each index counts in the string as it stands after the previous insert. "abc" becomes
    // "xabc", then "xaybc", and index 5 equals the length, so 'z' lands at the end.
    s.insert(0, 'x')->insert(2, 'y')->insert(5, 'z');
    EXPECT_EQ(bytesOf(s), "xaybcz");
    EXPECT_EQ(s.getCString()[6], '\0');

    struct Case {
        int index;
        int n;
        std::string result;
    };
    // A count running past the end trims to the end, so (4, 10) gives "abcd". A count of zero or
    // below removes nothing, and a start equal to the length removes nothing.
    const Case cases[] = {
        {0, 1, "bcdef"},   {2, 2, "abef"}, {4, 10, "abcd"},  {1, 0, "abcdef"},
        {1, -3, "abcdef"}, {0, 6, ""},     {6, 1, "abcdef"},
    };
    for (const Case& c : cases) {
        GString t("abcdef");
        t.del(c.index, c.n);
        EXPECT_EQ(bytesOf(t), c.result) << c.index << "," << c.n;
        EXPECT_EQ(t.getCString()[t.getLength()], '\0');
    }
    GString one("ab");
    // With no count, del removes one byte.
    one.del(0);
    EXPECT_EQ(bytesOf(one), "b");
}

TEST(GStringEdit, SetAndGetChar) {
    GString s("abc");
    s.setChar(1, 'X');
    EXPECT_EQ(s.getChar(1), 'X');
    EXPECT_EQ(bytesOf(s), "aXc");
}

TEST(GStringEdit, Assign) {
    struct Case {
        const char* a;
        int lengthA;
        const char* b;
        int lengthB;
        std::string result;
    };
    // A length of zero or below means the piece is measured up to its first NUL, so "hello" with 0
    // or -1 is taken whole. A null piece adds nothing whatever its length. A positive length keeps
    // embedded NULs.
    const Case cases[] = {
        {"hello", 0, "world", 0, "helloworld"}, {"hello", 2, "world", 3, "hewor"},
        {"hello", -1, nullptr, 5, "hello"},     {nullptr, 4, "world", -2, "world"},
        {nullptr, 0, nullptr, 0, ""},           {"a\0b", 3, "c", 1, std::string("a\0bc", 4)},
    };
    for (const Case& c : cases) {
        GString s("previous content that is long");
        s.assign(c.a, c.lengthA, c.b, c.lengthB);
        EXPECT_EQ(bytesOf(s), c.result);
        EXPECT_EQ(s.getCString()[s.getLength()], '\0');
    }
}

// Both pieces point into the buffer being replaced, and "defabc" shows both were read from the old
// content.
TEST(GStringEdit, AssignFromItsOwnText) {
    GString s("abcdef");
    s.assign(s.getCString() + 3, 3, s.getCString(), 3);
    EXPECT_EQ(bytesOf(s), "defabc");
    GString longer("0123456789");
    // Ten bytes doubled to twenty need capacity 32 instead of 16, so the buffer grows while both
    // sources point into it.
    longer.assign(longer.getCString(), 0, longer.getCString(), 0);
    EXPECT_EQ(bytesOf(longer), "01234567890123456789");
}

// ---- queries ----

TEST(GStringQuery, CmpAgainstGString) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    };
    // Both sides are built with explicit lengths, so embedded NULs compare as ordinary bytes.
    const Case cases[] = {
        {"\x80", "A", -1},  // signed bytes: 0x80 sorts before 'A'
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"abc", "abc", 0},
        {"", "", 0},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
    };
    for (const Case& c : cases) {
        GString a(c.a.data(), static_cast<int>(c.a.size()), 1);
        GString b(c.b.data(), static_cast<int>(c.b.size()), 1);
        const int r = a.cmp(&b);
        // Folds the raw result to -1, 0 or 1, since only its sign is fixed by these rows.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // The answer is the difference itself.
    GString high("\x80"), letter("A"), shorter("ab"), longer("abcd");
    // Bytes compare as signed char, so 0x80 counts as -128 and the result is -128 - 65 = -193.
    EXPECT_EQ(high.cmp(&letter), -128 - 65);
    // When one string is a prefix of the other, the result is the length difference, 2 - 4.
    EXPECT_EQ(shorter.cmp(&longer), -2);
}

TEST(GStringQuery, CmpAgainstText) {
    struct Case {
        const char* a;
        const char* text;
        int result;
    };
    // Against C text a differing byte still gives its signed difference ('d' - 'c' = 1, -193 for
    // 0x80 against 'A'). When one side ends first, these rows give 1 or -1.
    const Case cases[] = {
        {"abc", "abc", 0},   {"abc", "ab", 1}, {"ab", "abc", -1}, {"abd", "abc", 1},
        {"\x80", "A", -193}, {"", "", 0},      {"", "a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GString(c.a).cmp(c.text), c.result) << c.a << " vs " << c.text;
    }
    // A NUL inside the string meets the end of the text: the text ends first.
    GString withNul("a\0b", 3, 1);
    // The string is 3 bytes long, yet the result is 1, not a length difference of 2.
    EXPECT_EQ(withNul.cmp("a"), 1);
}

TEST(GStringQuery, DigitsAndToInt) {
    struct Case {
        const char* text;
        bool digits;
        int value;
    };
    // An empty string counts as digits and converts to 0. toInt gives -1 for anything with a
    // non-digit, sign or blank, and for values above INT_MAX. Leading zeros do not count toward
    // that limit, so the 22-character row still gives INT_MAX.
    const Case cases[] = {
        {"", true, 0},
        {"0", true, 0},
        {"007", true, 7},
        {"12345", true, 12345},
        {"12a", false, -1},
        {"-1", false, -1},
        {" 1", false, -1},
        {"2147483647", true, INT_MAX},
        {"2147483648", true, -1},  // beyond the signed 32-bit range
        {"99999999999999999999999", true, -1},
        {"0000000000002147483647", true, INT_MAX},
    };
    for (const Case& c : cases) {
        GString s(c.text);
        EXPECT_EQ(s.isDigits(), c.digits) << c.text;
        EXPECT_EQ(s.toInt(), c.value) << c.text;
    }
}

TEST(GStringQuery, IsUnicode) {
    // Only the first two bytes matter: FE then FF. One byte, or the reversed pair, is not marked.
    EXPECT_TRUE(GString("\xFE\xFF", 2, 1).isUnicode());
    EXPECT_TRUE(GString("\xFE\xFF\x00\x41", 4, 1).isUnicode());
    EXPECT_FALSE(GString("\xFE", 1, 1).isUnicode());
    EXPECT_FALSE(GString("\xFF\xFE", 2, 1).isUnicode());
    EXPECT_FALSE(GString("").isUnicode());
}

// ---- wide text ----

TEST(GStringToWide, MarkedAndPdfDocText) {
    struct Case {
        std::string bytes;
        std::u16string units;
    };
    // With the FE FF marker, the following bytes are read in high-first pairs and an odd last byte
    // is dropped. Without it, each byte goes through pdfDocEncodingToUnicode, so plain ASCII and
    // tab, newline and return pass unchanged.
    const Case cases[] = {
        {"\x80", u"\u2022"},
        {"\xA0", u"\u20AC"},
        {std::string("\xFE\xFF\x4E\x2D\x41", 5), u"\u4E2D"},  // odd byte dropped
        {std::string("\xFE\xFF\x00\x41\x00\x42", 6), u"AB"},
        {std::string("\xFE\xFF", 2), u""},
        {"Hello, PDF!", u"Hello, PDF!"},
        {"\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F", u"\u02D8\u02C7\u02C6\u02D9\u02DD\u02DB\u02DA\u02DC"},
        {"\x84\x85\x86\x92\x93\x94\x9E", u"\u2014\u2013\u0192\u2122\uFB01\uFB02\u017E"},
        {"\x7F\x9F\xAD", u"\uFFFD\uFFFD\uFFFD"},  // undefined codes
        {"\t\n\r", u"\t\n\r"},
        {"\xA1\xE9\xFF", u"\u00A1\u00E9\u00FF"},
    };
    for (const Case& c : cases) {
        // Flag 1 is passed so high bytes go through the explicit-length constructor.
        GString s(c.bytes.data(), static_cast<int>(c.bytes.size()), 1);
        GWideString out;
        EXPECT_TRUE(s.toWide(&out));
        EXPECT_EQ(unitsOf(out), c.units);
    }
}

TEST(GStringToWide, FullPdfDocTableSpotChecks) {
    // Every byte has a code and only the three undefined ones are U+FFFD.
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        const char16_t u = pdfDocEncodingToUnicode(static_cast<unsigned char>(b));
        if (u == 0xFFFD) ++undefined;
        // Codes 0x20 to 0x7E and those above 0xAD must map to their own value; the other bytes are
        // left to the spot checks.
        if ((b >= 0x20 && b < 0x7F) || b > 0xAD) {
            EXPECT_EQ(u, b) << b;
        }
    }
    EXPECT_EQ(undefined, 3);
    EXPECT_EQ(pdfDocEncodingToUnicode(0x8A), u'\u2212');
    EXPECT_EQ(pdfDocEncodingToUnicode(0x95), u'\u0141');
    EXPECT_EQ(pdfDocEncodingToUnicode(0x9A), u'\u0131');
}

// toWide appends after the units already present instead of replacing them.
TEST(GStringToWide, AppendsAndRefusesEmpty) {
    GWideString out(u"x");
    EXPECT_TRUE(GString("ab").toWide(&out));
    EXPECT_EQ(unitsOf(out), u"xab");
    // An empty string returns false and leaves the output untouched.
    EXPECT_FALSE(GString("").toWide(&out));
    EXPECT_EQ(unitsOf(out), u"xab");
}

// ---- dates ----

TEST(GStringDate, WritesThePdfDateWithItsOffset) {
    struct Case {
        DateRec date;
        const char* text;
    };
    // The offset in minutes is written as sign, two-digit hours, an apostrophe and two-digit
    // minutes: 330 gives +05'30 and -210 gives -03'30. An offset of 0 gives Z.
    const Case cases[] = {
        {{2024, 3, 5, 8, 9, 10, true, 0}, "D:20240305080910Z"},
        {{2024, 3, 5, 8, 9, 10, true, 60}, "D:20240305080910+01'00"},
        {{1999, 12, 31, 23, 59, 59, true, -300}, "D:19991231235959-05'00"},
        {{2024, 3, 5, 8, 9, 10, true, 330}, "D:20240305080910+05'30"},
        {{2024, 3, 5, 8, 9, 10, true, -210}, "D:20240305080910-03'30"},
        // A date the computer cannot place gets no offset.
        {{}, "D:   00000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytesOf(GString(&c.date)), c.text);
}

// A record without an offset, and the local date itself, are written with
// the offset of the computer's zone on that day.
TEST(GStringDate, LocalDatesCarryTheZoneOfTheComputer) {
    // Each row gives the expected text for a winter and a summer day in one zone, so a zone with
    // daylight saving yields two different offsets.
    struct Case {
        const char* zone;
        DateRec winter, summer;
        const char* winterText;
        const char* summerText;
    };
    const Case cases[] = {
        {"UTC",
         {2024, 1, 15, 12, 0, 0},
         {2024, 7, 15, 12, 0, 0},
         "D:20240115120000Z",
         "D:20240715120000Z"},
        {"America/New_York",
         {2024, 1, 15, 12, 0, 0},
         {2024, 7, 15, 12, 0, 0},
         "D:20240115120000-05'00",
         "D:20240715120000-04'00"},
        {"Asia/Kolkata",
         {2024, 1, 15, 12, 0, 0},
         {2024, 7, 15, 12, 0, 0},
         "D:20240115120000+05'30",
         "D:20240715120000+05'30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // ScopedEnv sets TZ for this iteration only, and tzset makes the C library reread it
        // before any date is written.
        test::ScopedEnv tz("TZ", std::string(c.zone));
        tzset();
        EXPECT_EQ(bytesOf(GString(&c.winter)), c.winterText);
        EXPECT_EQ(bytesOf(GString(&c.summer)), c.summerText);
        DateRec now;
        getLocalDate(&now);
        // getLocalDate always records an offset, and it must equal tm_gmtoff from localtime_r,
        // converted from seconds to minutes.
        ASSERT_TRUE(now.hasUtcOffset);
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        EXPECT_EQ(now.utcOffsetMinutes, local.tm_gmtoff / 60);
        DateRec back;
        // Writing the current local date and parsing it back must keep the offset.
        ASSERT_TRUE(GString(&now).parseDate(&back));
        EXPECT_TRUE(back.hasUtcOffset);
        EXPECT_EQ(back.utcOffsetMinutes, now.utcOffsetMinutes);
    }
    // Runs after the last ScopedEnv has gone out of scope, so the C library rereads TZ as the
    // environment then stands.
    tzset();
}

TEST(GStringDate, ParseDate) {
    struct Case {
        const char* text;
        bool ok;
        DateRec date;
    };
    // The parser accepts a sign or a blank before the offset hours. Apostrophes and offset minutes
    // are optional, and text after Z still means offset 0. An offset that cannot be read leaves
    // the date parsed with no offset. The text must begin with an uppercase "D:" followed by all
    // fourteen date digits.
    const Case cases[] = {
        {"D:20240305080910+08'00", true, {2024, 3, 5, 8, 9, 10, true, 480}},
        // The blank where the sign belongs, as older files of ours have it.
        {"D:20240305080910 08'00", true, {2024, 3, 5, 8, 9, 10, true, 480}},
        {"D:20240305080910", true, {2024, 3, 5, 8, 9, 10}},
        {"D:20240305080910Z", true, {2024, 3, 5, 8, 9, 10, true, 0}},
        {"D:20240305080910Z00'00'", true, {2024, 3, 5, 8, 9, 10, true, 0}},
        {"D:20240305080910-05'00", true, {2024, 3, 5, 8, 9, 10, true, -300}},
        {"D:20240305080910+05'30'", true, {2024, 3, 5, 8, 9, 10, true, 330}},
        {"D:20240305080910+0530", true, {2024, 3, 5, 8, 9, 10, true, 330}},
        {"D:20240305080910+08", true, {2024, 3, 5, 8, 9, 10, true, 480}},
        // What is no offset is none.
        {"D:20240305080910+x", true, {2024, 3, 5, 8, 9, 10}},
        {"D:2024", false, {}},
        {"D:202403050809", false, {}},
        {"20240305080910", false, {}},
        {"d:20240305080910", false, {}},
        {"D:", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Every field starts at 1 so a failed parse can be told apart from one that wrote zeros.
        DateRec date{1, 1, 1, 1, 1, 1};
        EXPECT_EQ(GString(c.text).parseDate(&date), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(date.year, c.date.year);
            EXPECT_EQ(date.month, c.date.month);
            EXPECT_EQ(date.day, c.date.day);
            EXPECT_EQ(date.hour, c.date.hour);
            EXPECT_EQ(date.minute, c.date.minute);
            EXPECT_EQ(date.second, c.date.second);
            EXPECT_EQ(date.hasUtcOffset, c.date.hasUtcOffset) << c.text;
            EXPECT_EQ(date.utcOffsetMinutes, c.date.utcOffsetMinutes) << c.text;
        } else {
            EXPECT_EQ(date.year, 1) << "a failed parse leaves the record alone";
        }
    }
    // A null record fails even for text that parses.
    EXPECT_FALSE(GString("D:20240305080910").parseDate(nullptr));
}

TEST(GStringDate, RoundTripsThroughParse) {
    // A record without an offset is written with the computer's offset. Only the clock fields are
    // compared, since the offset depends on the zone.
    const DateRec date{2031, 11, 2, 0, 7, 45};
    DateRec back;
    ASSERT_TRUE(GString(&date).parseDate(&back));
    EXPECT_EQ(back.year, 2031);
    EXPECT_EQ(back.month, 11);
    EXPECT_EQ(back.day, 2);
    EXPECT_EQ(back.hour, 0);
    EXPECT_EQ(back.minute, 7);
    EXPECT_EQ(back.second, 45);
}

// formatDate appends the date as "YYYY-MM-DD HH:MM:SS" after the existing bytes and drops the
// offset. On text it cannot parse, or a null output, it returns false and leaves the output
// unchanged.
TEST(GStringDate, FormatDate) {
    GString out("at ");
    EXPECT_TRUE(GString("D:20240305080910+08'00").formatDate(&out));
    EXPECT_EQ(bytesOf(out), "at 2024-03-05 08:09:10");
    EXPECT_FALSE(GString("D:2024").formatDate(&out));
    EXPECT_EQ(bytesOf(out), "at 2024-03-05 08:09:10");
    EXPECT_FALSE(GString("D:20240305080910").formatDate(nullptr));
}

TEST(GStringDate, LocalDateIsNow) {
    const std::time_t before = std::time(nullptr);
    DateRec date;
    getLocalDate(&date);
    const std::time_t after = std::time(nullptr);
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = date.hour;
    local.tm_min = date.minute;
    local.tm_sec = date.second;
    // tm_isdst of -1 lets mktime decide daylight saving itself, so the round trip holds in either
    // season.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // One second of slack on each side allows for the whole-second fields and a clock tick between
    // the calls.
    EXPECT_GE(t, before - 1);
    EXPECT_LE(t, after + 1);
    getLocalDate(nullptr);  // no record: nothing to fill
}

// ---- formatted append ----

struct FormatCase {
    // Each case has a name for failure messages, a callable that appends to a fresh string, and
    // the exact bytes expected.
    const char* name;
    std::function<void(GString&)> run;
    std::string expected;
};

// A string no longer than n is returned whole.
std::string lastChars(const std::string& s, size_t n) {
    return s.size() > n ? s.substr(s.size() - n) : s;
}

// The expected text of a wide double: its exact digits (the C library prints
// them) and the point, of which only the last 64 characters survive.
std::string wideDouble(double magnitude, bool negative) {
    // "%.0f" prints every integer digit of the double. For 1e62 that is 63 digits, plus the point
    // makes exactly 64. For 1e70 it is 71 digits plus the point, so the leading 8 are dropped. A
    // negative value keeps its sign in front of the last 63 characters.
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", magnitude);
    const std::string full = std::string(digits) + ".";
    if (!negative) return lastChars(full, 64);
    std::string withSign = "-";
    withSign += lastChars(full, 63);
    return withSign;
}

TEST(GStringFormat, Table) {
    GString withNul("x\0y", 3, 1);
    // A placeholder is {index:flags width.precision type}. Numbers align right and c, s and t
    // align left by default, and '-' swaps each. The zero flag pads only integers, with the zeros
    // after the sign. Formatting stops at the first malformed placeholder, or at one whose index
    // skips past an argument not yet used, keeping the text written before it. An argument keeps
    // the kind it was first read as: an int reused for f converts, and a double reused for d
    // truncates toward zero (-2.75 gives -2). For f, halves round away from zero (0.125 gives
    // 0.13), and a missing precision acts as 0 while the point is kept. For g, trailing zeros are
    // trimmed. Zero padding fills at most 64 characters, so width 70 leaves 6 blanks in front of
    // 63 zeros and the digit.
    const std::vector<FormatCase> cases = {
        // The worked examples.
        {"width and reverse", [](GString& s) { s.appendf("{0:5d}|{0:-5d}|{1:s}", 42, "ab"); },
         "   42|42   |ab"},
        {"fixed", [](GString& s) { s.appendf("{0:.2f}", 3.14159); }, "3.14"},
        {"general", [](GString& s) { s.appendf("{0:.3g}", 2.5); }, "2.5"},
        {"fixed keeps the point", [](GString& s) { s.appendf("{0:.0f}", 2.0); }, "2."},
        {"index 1 first", [](GString& s) { s.appendf("{1:d}", 1, 2); }, ""},
        {"index 1 first keeps text before", [](GString& s) { s.appendf("ab{1:d}cd", 1, 2); }, "ab"},

        // Integer types.
        {"d negative", [](GString& s) { s.appendf("{0:d}", -123); }, "-123"},
        {"d min", [](GString& s) { s.appendf("{0:d}", INT_MIN); }, "-2147483648"},
        {"x", [](GString& s) { s.appendf("{0:x}", 0xBEEF); }, "beef"},
        {"x negative", [](GString& s) { s.appendf("{0:x}", -255); }, "-ff"},
        {"o", [](GString& s) { s.appendf("{0:o}", 8); }, "10"},
        {"b", [](GString& s) { s.appendf("{0:b}", 5); }, "101"},
        {"b min", [](GString& s) { s.appendf("{0:b}", INT_MIN); }, "-1" + std::string(31, '0')},
        {"zero", [](GString& s) { s.appendf("{0:d}{0:x}{0:ub}", 0); }, "000"},
        {"ud", [](GString& s) { s.appendf("{0:ud}", -1); }, "4294967295"},
        {"ux", [](GString& s) { s.appendf("{0:ux}", -1); }, "ffffffff"},
        {"uo", [](GString& s) { s.appendf("{0:uo}", -1); }, "37777777777"},
        {"ub", [](GString& s) { s.appendf("{0:ub}", -1); }, std::string(32, '1')},
        {"ld", [](GString& s) { s.appendf("{0:ld}", -7); }, "-7"},
        {"lx lo lb", [](GString& s) { s.appendf("{0:lx} {0:lo} {0:lb}", 10); }, "a 12 1010"},
        {"uld", [](GString& s) { s.appendf("{0:uld}", -2); }, "4294967294"},
        {"ulx", [](GString& s) { s.appendf("{0:ulx}", 0x7fffffff); }, "7fffffff"},
        {"ulo ulb", [](GString& s) { s.appendf("{0:ulo} {0:ulb}", 9); }, "11 1001"},

        // Padding and alignment.
        {"zero pad", [](GString& s) { s.appendf("{0:05d}", 42); }, "00042"},
        {"zero pad negative", [](GString& s) { s.appendf("{0:05d}", -42); }, "-0042"},
        {"zero pad hex", [](GString& s) { s.appendf("{0:08x}", 255); }, "000000ff"},
        {"zero pad reversed", [](GString& s) { s.appendf("{0:-06d}|", -3); }, "-00003|"},
        {"width smaller than text", [](GString& s) { s.appendf("{0:2d}", 12345); }, "12345"},
        {"blank pad negative", [](GString& s) { s.appendf("{0:5d}", -42); }, "  -42"},
        {"wide zero pad stops at the work buffer", [](GString& s) { s.appendf("{0:070d}", 7); },
         std::string(6, ' ') + std::string(63, '0') + "7"},
        {"fixed width", [](GString& s) { s.appendf("{0:8.2f}|{0:-8.2f}|", 3.14159); },
         "    3.14|3.14    |"},
        {"zero flag pads only integers", [](GString& s) { s.appendf("{0:08.2f}", 3.14159); },
         "    3.14"},
        {"c", [](GString& s) { s.appendf("{0:c}{1:c}", 'A', 0xE9); }, "A\xE9"},
        {"c aligned", [](GString& s) { s.appendf("[{0:3c}][{0:-3c}]", 'A'); }, "[A  ][  A]"},
        {"s aligned", [](GString& s) { s.appendf("[{0:6s}][{0:-6s}]", "ab"); }, "[ab    ][    ab]"},
        {"s longer than width", [](GString& s) { s.appendf("{0:2s}", "abcdef"); }, "abcdef"},
        {"s longer than the work buffer",
         [](GString& s) { s.appendf("{0:s}", std::string(200, 'z').c_str()); },
         std::string(200, 'z')},
        {"t", [&withNul](GString& s) { s.appendf("<{0:t}>", &withNul); }, std::string("<x\0y>", 5)},
        {"t aligned", [&withNul](GString& s) { s.appendf("{0:5t}|{0:-5t}", &withNul); },
         std::string("x\0y  |  x\0y", 11)},
        {"w", [](GString& s) { s.appendf("{0:w}x", 3); }, "   x"},
        {"w zero and negative", [](GString& s) { s.appendf("{0:w}x{1:w}y", 0, -4); }, "xy"},

        // Braces.
        {"escaped braces", [](GString& s) { s.appendf("{{0}}"); }, "{0}"},
        {"escaped around a placeholder", [](GString& s) { s.appendf("{{{0:d}}}", 7); }, "{7}"},
        {"lone closing brace", [](GString& s) { s.appendf("a}b"); }, "a}b"},

        // Malformed placeholders end the formatting.
        {"unknown type", [](GString& s) { s.appendf("ok{0:z}more", 1); }, "ok"},
        {"type not followed by brace", [](GString& s) { s.appendf("ok{0:dd}more", 1); }, "ok"},
        {"missing colon", [](GString& s) { s.appendf("ok{0d}more", 1); }, "ok"},
        {"missing index", [](GString& s) { s.appendf("ok{:d}more", 1); }, "ok"},
        {"unterminated", [](GString& s) { s.appendf("ok{0:d", 1); }, "ok"},
        {"later placeholder skips ahead", [](GString& s) { s.appendf("{0:d}-{2:d}-", 1, 2, 3); },
         "1-"},

        // Arguments taken by type and reused.
        {"reuse", [](GString& s) { s.appendf("{0:d} {1:s} {0:x}", 255, "a"); }, "255 a ff"},
        {"reuse int as double", [](GString& s) { s.appendf("{0:d} {0:.1f}", 3); }, "3 3.0"},
        {"reuse double as int", [](GString& s) { s.appendf("{0:.1f} {0:d}", -2.75); }, "-2.8 -2"},
        {"reuse text as GString stops", [](GString& s) { s.appendf("{0:s}|{0:t}|", "ab"); }, "ab|"},
        {"ints and doubles interleaved",
         [](GString& s) { s.appendf("{0:d} {1:.2f} {2:d} {3:s} {4:.1g}", 1, 2.5, 3, "x", 4.0); },
         "1 2.50 3 x 4"},
        {"many arguments beyond the registers",
         [](GString& s) {
             // Twenty-one arguments of mixed kinds check that values are still read in order far
             // down the list. Each .0g double and each single-digit int adds one digit to the
             // expected text.
             s.appendf(
                 "{0:d}{1:.0g}{2:d}{3:.0g}{4:d}{5:.0g}{6:d}{7:.0g}{8:d}{9:.0g}{10:d}{11:.0g}"
                 "{12:d}{13:.0g}{14:d}{15:.0g}{16:d}{17:.0g}{18:s}{19:.0g}{20:c}",
                 0, 1.0, 2, 3.0, 4, 5.0, 6, 7.0, 8, 9.0, 1, 2.0, 3, 4.0, 5, 6.0, 7, 8.0, "-", 9.0,
                 '!');
         },
         "012345678912345678-9!"},

        // Doubles.
        {"half up", [](GString& s) { s.appendf("{0:.2f}", 0.125); }, "0.13"},
        {"negative half up", [](GString& s) { s.appendf("{0:.1f}", -2.25); }, "-2.3"},
        {"negative rounding to zero", [](GString& s) { s.appendf("{0:.2f}", -0.001); }, "-0.00"},
        {"negative zero", [](GString& s) { s.appendf("{0:.2f}", -0.0); }, "0.00"},
        {"small fraction", [](GString& s) { s.appendf("{0:.3f}", 0.05); }, "0.050"},
        {"general trims", [](GString& s) { s.appendf("{0:.4g}|{0:g}", 1.5); }, "1.5|2"},
        {"general whole", [](GString& s) { s.appendf("{0:.3g}", 100.0); }, "100"},
        {"general zero", [](GString& s) { s.appendf("{0:.3g}", 0.0); }, "0"},
        {"general below one", [](GString& s) { s.appendf("{0:.3g}", -0.5); }, "-0.5"},
        {"fixed no precision", [](GString& s) { s.appendf("{0:f}", 12.6); }, "13."},
        {"nan and infinities",
         [](GString& s) { s.appendf("{0:.2f} {1:.2f} {2:.2g}", NAN, INFINITY, -INFINITY); },
         "nan inf -inf"},
        {"large double keeps the last 64 characters",
         [](GString& s) { s.appendf("{0:.0f}", 1e70); }, wideDouble(1e70, false)},
        {"large negative double keeps its sign", [](GString& s) { s.appendf("{0:.0f}", -1e70); },
         wideDouble(1e70, true)},
        {"64 characters fit", [](GString& s) { s.appendf("{0:.0f}", 1e62); },
         wideDouble(1e62, false)},
    };
    // Each case starts from an empty string, so the expected bytes are the whole output, and it
    // must still end in a NUL.
    for (const FormatCase& c : cases) {
        GString s;
        c.run(s);
        EXPECT_EQ(bytesOf(s), c.expected) << c.name;
        EXPECT_EQ(s.getCString()[s.getLength()], '\0') << c.name;
    }
    // Checks the helper itself: both expectations must be exactly the 64 characters the formatter
    // keeps.
    EXPECT_EQ(wideDouble(1e62, false).size(), 64u);
    EXPECT_EQ(wideDouble(1e70, false).size(), 64u);
}

TEST(GStringFormat, AppendsToExistingContent) {
    GString s("n=");
    // appendf returns the string and adds after the existing bytes, so calls chain.
    s.appendf("{0:d}", 5)->appendf(", m={0:s}", "x");
    EXPECT_EQ(bytesOf(s), "n=5, m=x");
}

// Builds a real va_list from a variadic call, so appendfv is reached the way a variadic wrapper
// would reach it.
GString* appendThroughList(GString* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    s->appendfv(format, args);
    va_end(args);
    return s;
}

TEST(GStringFormat, ArgumentListForm) {
    GString s;
    // With -5 and {2:04d}, the sign counts toward width 4 and the zeros go after it, giving -005.
    appendThroughList(&s, "{0:s}={1:.2f} [{2:04d}]", "pi", 3.14159, -5);
    EXPECT_EQ(bytesOf(s), "pi=3.14 [-005]");
}

TEST(GStringFormat, OwnTextAsArgument) {
    GString s("abc");
    // The result is 15 bytes, so the buffer grows from 8 to 16 while the same string is read as
    // the argument.
    s.appendf("{0:-12t}", &s);  // padding reallocates while the text is read
    EXPECT_EQ(bytesOf(s), "abc" + std::string(9, ' ') + "abc");
    GString t("defg");
    // The pointer into t's own buffer is used twice. The result is 18 bytes, past capacity 16, so
    // the buffer grows while that pointer is still read.
    t.appendf("{0:s}{0:-10s}", t.getCString());
    EXPECT_EQ(bytesOf(t), "defgdefg" + std::string(6, ' ') + "defg");
}

// ---- GWideString ----

TEST(GWideString, ConstructAndAppend) {
    GWideString empty;
    EXPECT_EQ(empty.getLength(), 0);
    // Even an empty wide string has a buffer holding one zero unit, never a null pointer.
    ASSERT_NE(empty.getCString(), nullptr);
    EXPECT_EQ(empty.getCString()[0], 0);

    GWideString fromEmpty(u"");
    EXPECT_EQ(fromEmpty.getLength(), 0);
    EXPECT_EQ(fromEmpty.getCString()[0], 0);
    GWideString fromNull(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(fromNull.getLength(), 0);

    GWideString text(u"\u4E2Dab");
    EXPECT_EQ(unitsOf(text), u"\u4E2Dab");
    GWideString copy(&text);
    EXPECT_EQ(unitsOf(copy), u"\u4E2Dab");

    // An explicit count keeps zero units, and a count of 0 appends nothing. This differs from
    // GString's wide constructor, where 0 means read to the first zero unit.
    copy.append(u"cd")->append(u"e\0f", 3)->append(u"zz", 0);
    EXPECT_EQ(unitsOf(copy), std::u16string(u"\u4E2Dabcde\0f", 8));
    EXPECT_EQ(copy.getCString()[copy.getLength()], 0);
    // The copy has its own buffer: appending to it leaves the source unchanged.
    EXPECT_EQ(unitsOf(text), u"\u4E2Dab");
}

TEST(GWideString, GrowsAndAppendsItself) {
    GWideString s(u"1234567");
    // The string appends its own units while growing from 7 to 14.
    s.append(s.getCString());
    EXPECT_EQ(unitsOf(s), u"12345671234567");
    std::u16string expected = u"12345671234567";
    // Three hundred more appends bring the string to 914 units, checking that content and the
    // terminator survive repeated growth.
    for (int i = 0; i < 300; ++i) {
        s.append(u"xyz");
        expected += u"xyz";
    }
    EXPECT_EQ(unitsOf(s), expected);
    EXPECT_EQ(s.getCString()[s.getLength()], 0);
}

}  // namespace
}  // namespace quillon
