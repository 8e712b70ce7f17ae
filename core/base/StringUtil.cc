#include "core/base/StringUtil.h"

#include <cstring>
#include <utility>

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

// Builds the result by appending: the in-place replace of a string with
// itself trips the compiler's overlap warning in optimised builds.
void replaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    if (what.empty()) return;
    std::u16string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t pos = text.find(what); pos != std::u16string::npos; pos = text.find(what, from)) {
        out.append(text, from, pos - from);
        out.append(with);
        from = pos + what.size();
    }
    out.append(text, from, std::u16string::npos);
    text = std::move(out);
}

}  // namespace quillon
