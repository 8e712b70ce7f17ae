// A text encoding built from ranges and extra entries writes each character
// as they say, whatever the buffer it is given: ASCII characters (looked up
// from a table made when the map is) and the rest alike.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace quillon
