#pragma once
// Small helpers for NUL-terminated texts and raw memory.

#include <cstddef>

namespace quillon {

void zeroMemory(void* block, size_t size);
// Copies at most size - 1 bytes and always ends with a NUL.
void copyStringN(char* buffer, size_t size, const char* text);
// Both null, or both present and equal in the current collation.
bool stringsEqual(const char* a, const char* b);
bool isEmptyString(const char* text);

}  // namespace quillon
