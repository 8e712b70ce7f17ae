/*
 * Reads host-supplied texts and blocks without trusting them: page numbers stop at INT_MAX instead
 * of overflowing, and each image-list offset is added with overflow checks and kept within the
 * declared total, which must itself fit in the mapped size.
 */
#include "session/PageEditing.h"

#include <climits>
#include <cstdint>
#include <utility>

#include "core/base/CheckedInt.h"

namespace quillon {

namespace {

// The header and each record's head: three 32-bit values.
constexpr size_t kHeadBytes = 12;

// Reads the value in little-endian order whatever the machine's byte order; p needs four readable
// bytes.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<PageRange> ParsePageList(std::string_view list) {
    std::vector<PageRange> items;
    int start = 0;
    int number = 0;
    bool range = false;
    const auto endItem = [&] {
        // For "2-5": the '-' makes start 2, digits make number 5, and the end yields 2..5.
        items.push_back(range ? PageRange{start, number} : PageRange{number, number});
        start = 0;
        number = 0;
        range = false;
    };
    for (const char c : list) {
        if (c >= '0' && c <= '9') {
            // Past the largest int the number stays there.
            if (!checkedMul(number, 10, &number) || !checkedAdd(number, c - '0', &number))
                number = INT_MAX;
        } else if (c == '-') {
            start = number;
            number = 0;
            range = true;
        } else {
            endItem();
        }
    }
    endItem();
    return items;
}

bool ParseHostImageList(const unsigned char* data, size_t size,
                        std::vector<std::string_view>* images) {
    images->clear();
    if (!data || size < kHeadBytes) return false;
    const size_t total = le32(data);
    const uint32_t count = le32(data + 4);
    if (total < kHeadBytes || total > size) return false;
    std::vector<std::string_view> found;
    size_t at = kHeadBytes;
    for (uint32_t k = 0; k < count; ++k) {
        size_t body = 0;
        size_t end = 0;
        // A record's head must fit before its length is read: with total 20 and at 12, body 24
        // exceeds 20 and parsing fails.
        if (!checkedAdd(at, kHeadBytes, &body) || body > total) return false;
        const size_t length = le32(data + at);
        if (!checkedAdd(body, length, &end) || end > total) return false;
        found.emplace_back(reinterpret_cast<const char*>(data + body), length);
        at = end;
    }
    *images = std::move(found);
    return true;
}

}  // namespace quillon
