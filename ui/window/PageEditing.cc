/*
 * ParsePageList yields no ranges for any text, and ParseHostImageList empties its output list and
 * reports failure.
 */
#include "ui/window/PageEditing.h"

namespace quillon {

std::vector<PageRange> ParsePageList(std::string_view) {
    return {};
}

bool ParseHostImageList(const unsigned char*, size_t, std::vector<std::string_view>* images) {
    images->clear();
    return false;
}

}  // namespace quillon
