/*
 * Keeps each BSTR in one malloc block holding a 32-bit byte count, the bytes and two zero bytes,
 * and returns a pointer just past the count. All allocators go through allocBytes, while freeing
 * and length reading step back kPrefix bytes to the block and its count, so they take only
 * pointers made here.
 */
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace quillon {

namespace {

// The count sits just before the characters.
constexpr size_t kPrefix = sizeof(std::uint32_t);

BSTR allocBytes(const void* data, std::uint32_t byteLength) {
    // The count field is 32 bits; keep the whole block within it as well.
    if (byteLength > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + byteLength + 2));
    if (!block) return nullptr;
    // The count is copied bytewise in machine order and read back the same way by
    // SysStringByteLen.
    std::memcpy(block, &byteLength, kPrefix);
    if (data) {
        std::memcpy(block + kPrefix, data, byteLength);
    } else {
        std::memset(block + kPrefix, 0, byteLength);
    }
    block[kPrefix + byteLength] = 0;
    block[kPrefix + byteLength + 1] = 0;
    return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

BSTR SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text,
                             static_cast<std::uint32_t>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length) {
    // Doubling must fit 32 bits: a larger length would wrap to a short count, so it is refused.
    if (length > std::numeric_limits<std::uint32_t>::max() / 2) return nullptr;
    return allocBytes(text, length * 2);
}

BSTR SysAllocStringByteLen(const char* bytes, std::uint32_t length) {
    return allocBytes(bytes, length);
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

std::uint32_t SysStringByteLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t n = 0;
    std::memcpy(&n, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
    return n;
}

std::uint32_t SysStringLen(BSTR text) {
    // Rounded down: a 5-byte BSTR has 2 characters.
    return SysStringByteLen(text) / 2;
}

Bstr::Bstr(std::u16string_view text)
    : text_(SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()))) {}

// Self-assignment is skipped, otherwise the text would be freed and then kept.
Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.release();
    }
    return *this;
}

Bstr Bstr::adopt(BSTR text) {
    Bstr b;
    b.text_ = text;
    return b;
}

Bstr Bstr::fromBytes(std::string_view bytes) {
    return adopt(SysAllocStringByteLen(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

std::string Bstr::bytes() const {
    if (!text_) return {};
    // Uses the stored count, not the terminator, so inner zeros and an odd last byte are kept.
    return std::string(reinterpret_cast<const char*>(text_), SysStringByteLen(text_));
}

}  // namespace quillon
