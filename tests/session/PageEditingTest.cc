// The host's page lists and image lists, read as the page-editing commands
// read them: every item the rule gives, numbers saturated at the largest
// int, and image lists whose sizes disagree with one another or with the
// bytes mapped refused whole.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/PageEditing.h"

namespace quillon {
namespace {

TEST(PageEditing, PageListsGiveTheItemsTheRuleSays) {
    struct Case {
        const char* list;
        std::vector<PageRange> items;
    };
    const Case cases[] = {
        {"1-3,5", {{1, 3}, {5, 5}}},
        {"5-3", {{5, 3}}},
        {"2-", {{2, 0}}},
        {"-4", {{0, 4}}},
        {"0,4", {{0, 0}, {4, 4}}},
        {"", {{0, 0}}},
        {"7,", {{7, 7}, {0, 0}}},
        {"12345678901234", {{INT_MAX, INT_MAX}}},
        {"2147483647", {{INT_MAX, INT_MAX}}},
        {"2147483648-1", {{INT_MAX, 1}}},
        {"1-99999999999", {{1, INT_MAX}}},
        // A second '-' starts the range anew at the number before it.
        {"1-2-3", {{2, 3}}},
        // Any character but a digit or '-' ends an item, a space too.
        {"1;2", {{1, 1}, {2, 2}}},
        {"1 - 3", {{1, 1}, {0, 0}, {3, 3}}},
        {"4,,6", {{4, 4}, {0, 0}, {6, 6}}},
        {"3a", {{3, 3}, {0, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.list);
        EXPECT_EQ(ParsePageList(k.list), k.items);
    }
}

// An image list as a host writes it: the header, then one record a picture.
// total and count replace the true values when given.
struct ImageList {
    std::vector<std::string> images;
    int64_t total = -1;
    int64_t count = -1;
    // A record whose length field says this instead of its size.
    int lyingRecord = -1;
    uint32_t lyingLength = 0;

    std::string bytes() const {
        std::string out;
        const auto put = [&out](uint32_t v) {
            for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(v >> shift);
        };
        put(0);
        put(count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(images.size()));
        put(0xDEADBEEF);
        for (size_t k = 0; k < images.size(); ++k) {
            put(static_cast<int>(k) == lyingRecord ? lyingLength
                                                   : static_cast<uint32_t>(images[k].size()));
            put(0xDEADBEEF);
            put(0xDEADBEEF);
            out += images[k];
        }
        const auto size =
            static_cast<uint32_t>(total >= 0 ? static_cast<size_t>(total) : out.size());
        for (int b = 0; b < 4; ++b) out[b] = static_cast<char>(size >> (8 * b));
        return out;
    }
};

TEST(PageEditing, ImageListsAreReadOnlyWhenEverySizeHolds) {
    const std::string first = "\xFF\xD8 first picture";
    const std::string second = "\xFF\xD8 second";
    // Where the first record ends: the header, its head and its picture.
    const int64_t afterFirst = 12 + 12 + static_cast<int64_t>(first.size());
    const auto secondLength = static_cast<uint32_t>(second.size());
    struct Case {
        const char* what;
        ImageList list;
        // Bytes mapped beyond the list, or (negative) cut from its end.
        int slack;
        bool ok;
        std::vector<std::string> images;
    };
    const Case cases[] = {
        {"two records", {{first, second}}, 0, true, {first, second}},
        {"more mapped than the total", {{first, second}}, 100, true, {first, second}},
        {"bytes after the records", {{first}, afterFirst + 5}, 5, true, {first}},
        {"an empty record", {{"", second}}, 0, true, {"", second}},
        {"no images", {{}}, 0, true, {}},
        {"no images in a bare header", {{}, 12}, 0, true, {}},
        {"a total smaller than the header", {{}, 11}, 0, false, {}},
        {"a total of 0", {{first}, 0}, 0, false, {}},
        {"a total larger than mapped", {{first, second}}, -1, false, {}},
        {"a count larger than the records", {{first, second}, -1, 3}, 0, false, {}},
        {"a count near 2^32", {{first}, -1, 0xFFFFFFFF}, 0, false, {}},
        {"a record's head past the total", {{first, second}, afterFirst + 6}, 100, false, {}},
        {"a length past the total", {{first, second}, -1, -1, 1, secondLength + 1}, 0, false, {}},
        {"a length near 2^32", {{first, second}, -1, -1, 0, 0xFFFFFFF4}, 0, false, {}},
        {"a length of 2^32 - 1", {{first}, -1, -1, 0, 0xFFFFFFFF}, 0, false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string bytes = k.list.bytes();
        if (k.slack >= 0)
            bytes.append(static_cast<size_t>(k.slack), 'x');
        else
            bytes.resize(bytes.size() - static_cast<size_t>(-k.slack));
        // A picture of an earlier list must not survive a refused one.
        std::vector<std::string_view> images{"left over"};
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(ParseHostImageList(data, bytes.size(), &images), k.ok);
        ASSERT_EQ(images.size(), k.images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i], k.images[i]);
            // Views into the bytes given, not copies.
            EXPECT_GE(reinterpret_cast<const unsigned char*>(images[i].data()), data);
            EXPECT_LE(reinterpret_cast<const unsigned char*>(images[i].data() + images[i].size()),
                      data + bytes.size());
        }
    }
}

TEST(PageEditing, ImageListsShorterThanAHeaderAreRefused) {
    const unsigned char header[12] = {12, 0, 0, 0};
    std::vector<std::string_view> images{"left over"};
    EXPECT_TRUE(ParseHostImageList(header, sizeof header, &images));
    EXPECT_FALSE(ParseHostImageList(header, 11, &images));
    EXPECT_TRUE(images.empty());
    images.emplace_back("left over");
    EXPECT_FALSE(ParseHostImageList(nullptr, 0, &images));
    EXPECT_TRUE(images.empty());
}

}  // namespace
}  // namespace quillon
