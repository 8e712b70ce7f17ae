#pragma once
// Small helpers for NUL-terminated texts, raw memory and wide texts.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

void zeroMemory(void* block, size_t size);
// Copies at most size - 1 bytes and always ends with a NUL.
void copyStringN(char* buffer, size_t size, const char* text);
// Both null, or both present and equal in the current collation.
bool stringsEqual(const char* a, const char* b);
bool isEmptyString(const char* text);

// The letter in lower case for an ASCII capital, any other byte as it is.
constexpr unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c;
}

// Compares two texts with the case of ASCII letters ignored, as strcasecmp
// does in the C locale whatever the process's locale: below zero, zero or
// above zero as a sorts before, equals or sorts after b. Names in documents
// and fonts are ASCII, and their comparison must not change with the
// user's language. Inline: the lexer compares every keyword it reads.
inline int compareNoCase(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        const int d = asciiLower(*p) - asciiLower(*q);
        if (d != 0 || *p == 0) return d;
    }
}

// The same over at most the first n bytes (as strncasecmp): a NUL still
// ends both texts.
inline int compareNoCase(const char* a, const char* b, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (; n > 0; --n, ++p, ++q) {
        const int d = asciiLower(*p) - asciiLower(*q);
        if (d != 0 || *p == 0) return d;
    }
    return 0;
}

// Every occurrence of what in text replaced by with, left to right (what
// found again only after each replacement); an empty what changes nothing.
void replaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with);

}  // namespace quillon
