#include "core/base/StringUtil.h"

#include <cstring>

namespace quillon {

void zeroMemory(void* block, size_t size) {
    if (block && size) std::memset(block, 0, size);
}

void copyStringN(char* buffer, size_t size, const char* text) {
    if (!buffer || !text || size == 0) return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

bool stringsEqual(const char* a, const char* b) {
    if (!a || !b) return !a && !b;
    return std::strcoll(a, b) == 0;
}

bool isEmptyString(const char* text) {
    return !text || !text[0];
}

}  // namespace quillon
