#pragma once
// VARIANT: the tagged value of dispatch calls and events. Only the kinds our
// interfaces carry are here: integers, floats and doubles, booleans, texts,
// error codes (a missing optional argument is one), interface pointers and
// references to other values (by-reference arguments).

#include <cstdint>
#include <string_view>

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

namespace quillon {

class IUnknown;
class IDispatch;

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_BYREF = 0x4000;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        std::int32_t lVal;
        std::int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        // VT_BYREF | kind: a pointer to a value of that kind.
        VARIANT* pvarVal;
        BSTR* pbstrVal;
        VARIANT_BOOL* pboolVal;
        std::int32_t* plVal;
        std::int16_t* piVal;
        float* pfltVal;
        double* pdblVal;
        HRESULT* pscode;
    };
    VARIANT() : dblVal(0) {}
};

void VariantInit(VARIANT* v);
// Frees what the value owns (a text, an interface reference) and empties it.
// A by-reference value owns nothing.
HRESULT VariantClear(VARIANT* v);
// dest := a copy of source (the text copied, the interface's count raised);
// dest is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);

// Setters: clear the variant, then store the value (the text copied).
void VariantSetText(VARIANT* v, std::u16string_view text);
void VariantSetInt(VARIANT* v, std::int32_t value);
void VariantSetBool(VARIANT* v, bool value);

// The value a by-reference variant points at, or the variant itself when it
// is not a reference; null for a reference to null.
VARIANT* VariantTarget(VARIANT* v);

// A text read from a VT_BSTR (or a reference to one); empty for any other kind.
std::u16string_view VariantText(const VARIANT* v);

// dest := source as a value of kind vt (VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL or
// VT_BSTR), read through references. Hosts send numbers as any of these
// kinds, texts of numbers, booleans and nothing (VT_EMPTY: 0, false, the
// empty text). A fraction goes to the nearest integer, halves to the even
// one, as COM does. A value the kind cannot hold is refused with
// DISP_E_OVERFLOW and dest left alone: NaN, an infinity or a number out of
// range never reaches an integer (converting one is undefined behaviour), nor
// a finite double too large for a float. A text that is no number, and kinds
// that hold no value (VT_NULL, VT_ERROR, interfaces), give DISP_E_TYPEMISMATCH.
// dest may be source.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, VARTYPE vt);

// How a caller leaves out an optional argument: VT_ERROR holding
// DISP_E_PARAMNOTFOUND.
void VariantSetMissing(VARIANT* v);
// True for such a value, also behind a reference.
bool VariantIsMissing(const VARIANT* v);

// An owned VARIANT, cleared with the object.
class Variant : public VARIANT {
  public:
    Variant() = default;
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

}  // namespace quillon
