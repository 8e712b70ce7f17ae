#include "core/base/GWideString.h"

#include <climits>
#include <cstring>
#include <new>

#include "core/base/CheckedInt.h"
#include "core/base/GString.h"

namespace quillon {

namespace {

// Counts the code units of a NUL-terminated wide text.
int wideLength(const char16_t* text) {
    if (!text) return 0;
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
        // A text longer than a string can hold is treated like exhausted memory.
        if (n > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
    }
    return static_cast<int>(n);
}

// The largest length whose capacity still fits a signed 32-bit count.
constexpr int kMaxLength = INT_MAX - 1048576;

int checkedSum(int a, int b) {
    int sum = 0;
    if (!checkedAdd(a, b, &sum) || sum > kMaxLength) throw std::bad_alloc();
    return sum;
}

}  // namespace

GWideString::GWideString() {
    resize(0);
}

GWideString::GWideString(const char16_t* text) {
    resize(0);
    append(text);
}

GWideString::GWideString(const GWideString* source) {
    resize(0);
    if (source) append(source->buffer_, source->length_);
}

GWideString::~GWideString() {
    delete[] buffer_;
}

GWideString* GWideString::append(const char16_t* text) {
    return append(text, wideLength(text));
}

GWideString* GWideString::append(const char16_t* text, int count) {
    if (!text || count <= 0) return this;
    const int newLength = checkedSum(length_, count);
    // The old buffer stays alive until the copy is done, so appending a
    // string's own text to itself reads valid memory.
    char16_t* old = prepare(newLength);
    std::memmove(buffer_ + length_, text, static_cast<size_t>(count) * sizeof(char16_t));
    length_ = newLength;
    buffer_[length_] = 0;
    delete[] old;
    return this;
}

void GWideString::resize(int newLength) {
    delete[] prepare(newLength);
}

char16_t* GWideString::prepare(int newLength) {
    const int newCapacity = GString::capacityFor(newLength);
    if (buffer_ && newCapacity == GString::capacityFor(length_)) return nullptr;
    char16_t* fresh = new char16_t[static_cast<size_t>(newCapacity)];
    const int keep = length_ < newLength ? length_ : newLength;
    if (buffer_ && keep > 0)
        std::memcpy(fresh, buffer_, static_cast<size_t>(keep) * sizeof(char16_t));
    fresh[keep] = 0;
    char16_t* old = buffer_;
    buffer_ = fresh;
    return old;
}

}  // namespace quillon
