// A text encoding built from ranges and extra entries writes each character
// as they say, whatever the buffer it is given: ASCII characters (looked up
// from a table made when the map is) and the rest alike.

#include <gtest/gtest.h>

#include <string>

#include "core/base/GString.h"
#include "document/poppler/EncodedText.h"
#include "document/poppler/UnicodeMap.h"

namespace quillon {
namespace {

TEST(UnicodeMapTest, CharactersAreWrittenAsTheRangesAndExtrasSay) {
    const UnicodeMap map("Test",
                         {{'0', '9', '0', 1},       // digits as themselves
                          {'A', 'Z', 0x2341, 2},    // capitals as two bytes
                          {'a', 'a', 0x1B2842, 3},  // one letter as three
                          {0xE0, 0xFF, 0xE0, 1}},   // accented letters
                         {{'!', "\x1B$A!"},         // four bytes
                          {'?', "<?>qm!"},          // longer than four
                          {0x20AC, "EUR"}});        // not ASCII
    const struct {
        uint32_t u;
        int size;
        std::string bytes;  // empty: nothing written
    } cases[] = {
        {'0', 8, "0"},
        {'9', 1, "9"},
        {'A', 8, "\x23\x41"},
        {'Z', 2, "\x23\x5A"},
        {'Z', 1, ""},  // does not fit
        {'a', 3, "\x1B\x28\x42"},
        {'b', 8, ""},  // no encoding
        {' ', 8, ""},
        {0x7F, 8, ""},
        {'!', 4, "\x1B$A!"},
        {'!', 3, ""},
        {'?', 8, "<?>qm!"},
        {'?', 4, ""},
        {0xE9, 8, "\xE9"},
        {0x20AC, 8, "EUR"},
        {0x20AC, 2, ""},
        {0x80, 8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.u << " in " << std::dec << c.size);
        char buf[8] = {};
        const int n = map.mapUnicode(c.u, buf, c.size);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.bytes);
    }
    char buf[8];
    EXPECT_EQ(map.mapUnicode('0', nullptr, 8), 0);
    EXPECT_EQ(map.mapUnicode('0', buf, 0), 0);
}

// Text in an encoding read back: as UTF-16 units, as UTF-16BE with its
// marker, and as UTF-8, where a surrogate pair is one character. A code two
// characters are written as reads back as the first; a character beyond
// the first plane keeps its low 16 bits.
TEST(UnicodeMapTest, EncodedTextReadsBackAsUtf16AndUtf8) {
    const UnicodeMap map("Test",
                         {{0x20, 0x7E, 0x20, 1},
                          {0xE9, 0xE9, 0xE9, 1},
                          {0x4E00, 0x4E01, 0x8140, 2},
                          {0x5000, 0x5000, 0x8141, 2},
                          {0x1F600, 0x1F600, 0x8142, 2}},
                         {{0xD83D, "\x90\x01"}, {0xDE00, "\x90\x02"}});
    const struct {
        std::string bytes;
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {"Az", u"Az", "Az"},
        {"\xE9", u"\u00E9", "\xC3\xA9"},
        {"\x81\x40\x81\x41", u"\u4E00\u4E01", "\xE4\xB8\x80\xE4\xB8\x81"},
        {"\x81\x42\x81\x43", u"\uF600\u0081C",
         "\xEF\x98\x80\xC2\x81"
         "C"},
        {"\x90\x01\x90\x02!", {0xD83D, 0xDE00, u'!'}, "\xF0\x9F\x98\x80!"},
        {"\x90\x01", {0xD83D}, ""},                         // a lone surrogate is no character
        {"\xFF\x81", u"\u00FF\u0081", "\xC3\xBF\xC2\x81"},  // unknown bytes as themselves
        {std::string("a\0b", 3), {u'a', 0, u'b'}, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::u16string units = u"stale";
        map.decodeToUtf16(c.bytes.data(), static_cast<int>(c.bytes.size()), &units);
        EXPECT_EQ(units, c.units);
        std::string be = "\xFE\xFF";
        for (char16_t u : c.units) be += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
        GString utf16;
        map.decodeToUTF16BE(c.bytes.data(), static_cast<int>(c.bytes.size()), &utf16);
        EXPECT_EQ(std::string(utf16.getCString(), static_cast<size_t>(utf16.getLength())), be);
        GString text(c.bytes.data(), static_cast<int>(c.bytes.size()), 0);
        EXPECT_EQ(encodedTextToUtf8(&text, map), c.utf8);
    }
}

}  // namespace
}  // namespace quillon
