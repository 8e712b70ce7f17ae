#pragma once
// The texts and blocks the host hands to the page-editing commands, read
// without trusting them: the page list of EnablePages and the image list a
// host puts into shared memory for ImportImagePage.

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillon {

// One item of a page list: pages first..last (nothing when first > last).
struct PageRange {
    int first = 0;
    int last = 0;
    bool operator==(const PageRange&) const = default;
};

// The items of a page list such as "1-3,5": digits build a number, '-'
// makes the number so far the start of a range and starts a new number,
// any other character (and the end of the text) ends an item: start..number
// after a '-', else number..number. A number too large for an int counts as
// the largest int; an item without digits is page 0. So "1-2-3" is 2..3, a
// text ending in ',' ends in 0..0, and a space is a separator ("1 - 3" is
// 1..1, 0..0, 3..3). The caller keeps to the pages that exist.
std::vector<PageRange> ParsePageList(std::string_view list);

// The JPEG files of a host's image list: a header of three 32-bit
// little-endian values (the total size in bytes, header included; the
// image count n; one not used), then n records, each a length L, two values
// not used, and L bytes of one JPEG file. Every size is checked against
// size, the bytes actually mapped: false, and *images empty, when the total
// is smaller than the header or larger than size, or any record does not
// lie wholly inside the total. The views point into data.
bool ParseHostImageList(const unsigned char* data, size_t size,
                        std::vector<std::string_view>* images);

}  // namespace quillon
