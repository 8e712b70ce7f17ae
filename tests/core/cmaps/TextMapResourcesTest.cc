// The packed CID-to-Unicode table and Unicode maps against the published
// tables they were packed from, and the decoders against damaged forms.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cmaps/TextMapResources.h"
#include "support/PublishedMaps.h"

namespace quillon {
namespace {

using test::B;

TEST(TextMapResources, CidTableIsThePublishedOne) {
    const std::vector<uint32_t> published =
        test::readPublishedCidToUnicode(test::publishedDataDir() / "cidToUnicode/Adobe-GB1");
    // An empty reference table would mean the published data was not found, and the comparisons
    // below would prove nothing.
    ASSERT_FALSE(published.empty());
    std::optional<std::vector<uint32_t>> packed = loadPackedCidToUnicode("Adobe-GB1");
    ASSERT_TRUE(packed);
    // Equality covers the size too: the CID is the index, one entry per CID, as the [4162] lookup
    // relies on.
    EXPECT_EQ(*packed, published);
    // The ideographs that are also Kangxi radicals come as ideographs: CID
    // 4162 is U+4E00 and no CID gives a radical of the U+2Fxx block.
    EXPECT_EQ((*packed)[4162], 0x4E00u);
    // Scans every entry for a code point in the Kangxi radical block U+2F00..U+2FDF.
    for (uint32_t u : *packed) EXPECT_FALSE(u >= 0x2F00 && u <= 0x2FDF) << std::hex << u;
    // Only Adobe-GB1 is packed, and its name is matched with its case, unlike the Unicode map
    // names below.
    EXPECT_FALSE(loadPackedCidToUnicode("Adobe-Japan1"));
    EXPECT_FALSE(loadPackedCidToUnicode("adobe-gb1"));
}

// Every character of a packed map with the bytes it is written as.
std::map<uint32_t, std::string> expand(const PackedUnicodeMap& m) {
    std::map<uint32_t, std::string> out;
    for (const PackedUnicodeMap::Range& r : m.ranges)
        for (uint32_t u = r.start; u <= r.end; ++u) {
            // Codes in a range rise by one per code point. For example, U+42 in a range that
            // starts at U+41 with code 0x2341 gets 0x2342.
            const uint32_t code = r.code + (u - r.start);
            std::string bytes;
            // Writes nBytes bytes, most significant first: code 0x2341 with nBytes 2 gives 0x23
            // then 0x41.
            for (unsigned k = r.nBytes; k-- > 0;)
                bytes += static_cast<char>((code >> (8 * k)) & 0xFF);
            out[u] = bytes;
        }
    // Extras are applied after the ranges, so an extra for a code point that a range also covers
    // replaces that range's bytes.
    for (const PackedUnicodeMap::Extra& e : m.extras) out[e.u] = e.bytes;
    return out;
}

TEST(TextMapResources, UnicodeMapsAreThePublishedOnes) {
    std::vector<std::string_view> names = packedUnicodeMapNames();
    EXPECT_EQ(names, (std::vector<std::string_view>{"EUC-CN", "GBK", "ISO-2022-CN"}));
    for (std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        const auto published =
            test::readPublishedUnicodeMap(test::publishedDataDir() / "unicodeMap" / name);
        ASSERT_FALSE(published.empty());
        std::optional<PackedUnicodeMap> packed = loadPackedUnicodeMap(name);
        ASSERT_TRUE(packed);
        // Compares the fully expanded map with the published one, so ranges and extras together
        // must give exactly the published characters and bytes.
        EXPECT_EQ(expand(*packed), published);
    }
    // Lookup by map name ignores case, and a map that is not packed yields no value.
    ASSERT_TRUE(loadPackedUnicodeMap("gbk"));  // the name without case
    EXPECT_FALSE(loadPackedUnicodeMap("Big5"));
}

TEST(TextMapResources, DamagedFormsAreRefused) {
    // One good range {U+41..U+42 -> 0x2341, 2 bytes} and no extras.
    const std::string range = B("\x41\0\0\0\x42\0\0\0\x41\x23\0\0\x02");
    // The leading four bytes are a little-endian count of ranges. Each range is start, end and
    // code as four-byte little-endian values, plus one byte for nBytes. The trailing four bytes
    // count the extras.
    const std::string good = B("\x01\0\0\0") + range + B("\0\0\0\0");
    PackedUnicodeMap map;
    ASSERT_TRUE(decodeUnicodeMap(good, &map));
    ASSERT_EQ(map.ranges.size(), 1u);
    EXPECT_EQ(map.ranges[0].code, 0x2341u);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each damaged form breaks one rule. The length must match the counts exactly. Ranges must not
    // overlap or run backwards. 0 and 5 bytes a code are refused, and a range's codes must fit in
    // nBytes: 0xFF plus one overflows a single byte. Each extra needs at least one byte, all of
    // its bytes and a code point within Unicode.
    const Case maps[] = {
        {"nothing", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"bytes left over", good + "x"},
        {"a count beyond the bytes", B("\xFF\xFF\xFF\x0F") + range + B("\0\0\0\0")},
        {"overlapping ranges", B("\x02\0\0\0") + range + range + B("\0\0\0\0")},
        {"a range that runs backwards",
         B("\x01\0\0\0\x42\0\0\0\x41\0\0\0\x41\x23\0\0\x02\0\0\0\0")},
        {"no bytes a code", B("\x01\0\0\0\x41\0\0\0\x42\0\0\0\x41\0\0\0\x00\0\0\0\0")},
        {"five bytes a code", B("\x01\0\0\0\x41\0\0\0\x42\0\0\0\x41\0\0\0\x05\0\0\0\0")},
        {"codes that outgrow their byte",
         B("\x01\0\0\0\x41\0\0\0\x42\0\0\0\xFF\0\0\0\x01\0\0\0\0")},
        {"an empty extra", B("\0\0\0\0\x01\0\0\0\x71\x21\0\0\x00")},
        {"an extra cut short", B("\0\0\0\0\x01\0\0\0\x71\x21\0\0\x04\x23\x69")},
        {"an extra beyond Unicode", B("\0\0\0\0\x01\0\0\0\0\0\x11\0\x01\x41")},
    };
    // On the first pass map still holds the good decode, so the emptiness check shows that a
    // refused decode clears its output rather than leaving old ranges behind.
    for (const Case& c : maps) {
        EXPECT_FALSE(decodeUnicodeMap(c.bytes, &map)) << c.what;
        EXPECT_TRUE(map.ranges.empty() && map.extras.empty()) << c.what;
    }
    std::vector<uint32_t> table;
    // The CID table is a run of four-byte little-endian code points, so eight bytes give two
    // entries.
    EXPECT_TRUE(decodeCidToUnicode(B("\0\0\0\0\x20\0\0\0"), &table));
    EXPECT_EQ(table, (std::vector<uint32_t>{0, 0x20}));
    // An empty input, a length that is not a multiple of four, and a value past U+10FFFF are each
    // refused, and each leaves the table empty.
    for (const std::string& bad : {std::string(), B("\x20\0\0"), B("\0\0\x11\0")}) {
        EXPECT_FALSE(decodeCidToUnicode(bad, &table));
        EXPECT_TRUE(table.empty());
    }
}

}  // namespace
}  // namespace quillon
