#pragma once
// BSTR: the UTF-16 text of COM, laid out as a 32-bit byte count, the
// characters and a terminating zero character. The pointer points at the
// characters, so a BSTR reads as a NUL-terminated text, yet it may hold zero
// characters inside and even an odd number of bytes (components hand binary
// data over this way). A null BSTR is the empty text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

using BSTR = char16_t*;

// Null when the text is null (for SysAllocString) or memory runs out.
BSTR SysAllocString(const char16_t* text);
// `length` characters from text (zeros when text is null).
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length);
// `length` bytes from bytes (zeros when bytes is null), then two zero bytes.
BSTR SysAllocStringByteLen(const char* bytes, std::uint32_t length);
void SysFreeString(BSTR text);
// Characters (bytes / 2, rounded down); 0 for null.
std::uint32_t SysStringLen(BSTR text);
std::uint32_t SysStringByteLen(BSTR text);

// An owned BSTR, freed with the object.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    ~Bstr() { SysFreeString(text_); }
    Bstr(Bstr&& other) noexcept : text_(other.release()) {}
    Bstr& operator=(Bstr&& other) noexcept;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    // Takes over a BSTR someone handed us.
    static Bstr adopt(BSTR text);
    static Bstr fromBytes(std::string_view bytes);

    BSTR get() const { return text_; }
    BSTR release() {
        BSTR t = text_;
        text_ = nullptr;
        return t;
    }
    std::u16string_view view() const { return {text_ ? text_ : u"", SysStringLen(text_)}; }
    std::string bytes() const;

  private:
    BSTR text_ = nullptr;
};

}  // namespace quillon
