/*
 * Implements the VARIANT helpers: clearing and copying that free or duplicate owned texts and
 * interface references, setters that clear before they store, readers that look through
 * by-reference values, and conversion between number, boolean and text kinds. VariantChangeType
 * reads its source into a Scalar with readScalar. When the target is not text, it parses text with
 * parseText. It then builds the result with toInteger, toReal or toText in a local variant, and
 * clears dest only after all of that has succeeded.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/com/Dispatch.h"

namespace quillon {

void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // Only texts and interface pointers own anything; by-reference kinds fall to default, so what
    // they point at is left untouched.
    switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_UNKNOWN:
            if (v->punkVal) v->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (v->pdispVal) v->pdispVal->Release();
            break;
        default:
            break;
    }
    // The variant ends up VT_EMPTY, so a second clear frees nothing twice.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    // Returning early here matters: the clear below would free the very text or reference about to
    // be copied.
    if (dest == source) return S_OK;
    // If the text copy below fails, dest is left empty rather than holding its old value.
    VariantClear(dest);
    // The shallow copy takes every member as it stands; only the owning kinds below then get their
    // own text or a raised count.
    VARIANT copy = *source;
    switch (source->vt) {
        case VT_BSTR:
            // The copy is made by byte length, so it is exactly as long as the source.
            copy.bstrVal = source->bstrVal ? SysAllocStringByteLen(
                                                 reinterpret_cast<const char*>(source->bstrVal),
                                                 SysStringByteLen(source->bstrVal))
                                           : nullptr;
            if (source->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
            break;
        case VT_UNKNOWN:
            if (copy.punkVal) copy.punkVal->AddRef();
            break;
        case VT_DISPATCH:
            if (copy.pdispVal) copy.pdispVal->AddRef();
            break;
        default:
            break;
    }
    *dest = copy;
    return S_OK;
}

void VariantSetText(VARIANT* v, std::u16string_view text) {
    VariantClear(v);
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

void VariantSetInt(VARIANT* v, std::int32_t value) {
    VariantClear(v);
    v->vt = VT_I4;
    v->lVal = value;
}

void VariantSetBool(VARIANT* v, bool value) {
    VariantClear(v);
    v->vt = VT_BOOL;
    v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

VARIANT* VariantTarget(VARIANT* v) {
    if (!v) return nullptr;
    if (v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
    return v;
}

std::u16string_view VariantText(const VARIANT* v) {
    if (!v) return {};
    // A null BSTR is read as an empty text, so the view never carries a null pointer.
    if (v->vt == VT_BSTR) return {v->bstrVal ? v->bstrVal : u"", SysStringLen(v->bstrVal)};
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) {
        BSTR b = *v->pbstrVal;
        return {b ? b : u"", SysStringLen(b)};
    }
    if (v->vt == (VT_BYREF | VT_VARIANT)) return VariantText(v->pvarVal);
    return {};
}

namespace {

// A value read out of a variant, before it becomes the kind asked for.
struct Scalar {
    enum class Kind { Nothing, Integer, Real, Text };
    // Nothing comes from VT_EMPTY and converts to 0, false or the empty text.
    Kind kind = Kind::Nothing;
    std::int64_t integer = 0;
    double real = 0;
    // The real was a float: as text it reads as the float it was.
    bool single = false;
    // Points into the source's BSTR, so the Scalar must be used before that text is freed;
    // VariantChangeType relies on this when dest is source.
    std::u16string_view text;
};

// The value behind v (through references); an error for kinds without one.
HRESULT readScalar(const VARIANT* v, Scalar* out) {
    // References to variants may be chained; a host never sends more than a
    // couple, and a loop of them must not hang the call.
    for (int depth = 0; v && v->vt == (VT_BYREF | VT_VARIANT); ++depth) {
        // A variant whose pvarVal points back to itself stops here after eight hops instead of
        // looping.
        if (depth == 8) return DISP_E_TYPEMISMATCH;
        v = v->pvarVal;
    }
    if (!v) return E_INVALIDARG;
    using Kind = Scalar::Kind;
    switch (v->vt) {
        case VT_EMPTY:
            out->kind = Kind::Nothing;
            return S_OK;
        case VT_I2:
            out->kind = Kind::Integer;
            out->integer = v->iVal;
            return S_OK;
        case VT_I4:
            out->kind = Kind::Integer;
            out->integer = v->lVal;
            return S_OK;
        case VT_BOOL:
            out->kind = Kind::Integer;
            // A boolean becomes the number its VARIANT_BOOL holds, so true converted to VT_I4
            // gives -1 and to text gives "-1".
            out->integer = v->boolVal;
            return S_OK;
        case VT_R4:
            out->kind = Kind::Real;
            out->real = v->fltVal;
            // Marks a float so toText prints it at float precision: 0.1f reads "0.1", not the
            // double's longer digits.
            out->single = true;
            return S_OK;
        case VT_R8:
            out->kind = Kind::Real;
            out->real = v->dblVal;
            return S_OK;
        case VT_BSTR:
            out->kind = Kind::Text;
            out->text = VariantText(v);
            return S_OK;
        case VT_BYREF | VT_I2:
            if (!v->piVal) return E_INVALIDARG;
            out->kind = Kind::Integer;
            out->integer = *v->piVal;
            return S_OK;
        case VT_BYREF | VT_I4:
            if (!v->plVal) return E_INVALIDARG;
            out->kind = Kind::Integer;
            out->integer = *v->plVal;
            return S_OK;
        case VT_BYREF | VT_BOOL:
            if (!v->pboolVal) return E_INVALIDARG;
            out->kind = Kind::Integer;
            out->integer = *v->pboolVal;
            return S_OK;
        case VT_BYREF | VT_R4:
            if (!v->pfltVal) return E_INVALIDARG;
            out->kind = Kind::Real;
            out->real = *v->pfltVal;
            out->single = true;
            return S_OK;
        case VT_BYREF | VT_R8:
            if (!v->pdblVal) return E_INVALIDARG;
            out->kind = Kind::Real;
            out->real = *v->pdblVal;
            return S_OK;
        case VT_BYREF | VT_BSTR:
            if (!v->pbstrVal) return E_INVALIDARG;
            out->kind = Kind::Text;
            out->text = VariantText(v);
            return S_OK;
        case VT_NULL:
        case VT_ERROR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
        case VT_BYREF | VT_ERROR:
        case VT_BYREF | VT_DISPATCH:
        case VT_BYREF | VT_UNKNOWN:
            return DISP_E_TYPEMISMATCH;
        default:
            return DISP_E_BADVARTYPE;
    }
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Compares ignoring ASCII case; the second argument must already be lower case.
bool sameLetters(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// A number written in a text: decimal, with an optional sign, fraction and
// exponent, blanks around it. "True" and "False" count only where a boolean
// is wanted. Anything else (hexadecimal, "nan", "inf", thousands
// separators) is no number.
HRESULT parseText(std::u16string_view text, bool booleans, Scalar* out) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string ascii;
    for (char16_t c : text) {
        // Characters below 0x7F are kept here; control characters among them are refused by the
        // character filter below.
        if (c > 0x7E) return DISP_E_TYPEMISMATCH;
        ascii.push_back(static_cast<char>(c));
    }
    // " TRUE " or "false" become VARIANT_TRUE or VARIANT_FALSE only for a VT_BOOL target;
    // converting "true" to VT_I4 is a type mismatch.
    if (booleans && (sameLetters(ascii, "true") || sameLetters(ascii, "false"))) {
        out->kind = Scalar::Kind::Integer;
        out->integer = sameLetters(ascii, "true") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    std::string_view digits = ascii;
    // from_chars takes no leading '+', so one is stripped; "+-5" keeps it and fails below, as does
    // a lone "+".
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    // from_chars for double would accept "inf" and "nan"; this filter refuses them, and
    // hexadecimal, before any parsing.
    if (digits.empty() || digits.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
        return DISP_E_TYPEMISMATCH;
    const char* end = digits.data() + digits.size();
    std::int64_t integer = 0;
    // Tried first so "12" stays an exact integer; "1.5" stops early, and "99999999999999999999" is
    // out of int64's range, so both fall through to the double parse.
    auto whole = std::from_chars(digits.data(), end, integer);
    if (whole.ec == std::errc() && whole.ptr == end) {
        out->kind = Scalar::Kind::Integer;
        out->integer = integer;
        return S_OK;
    }
    double real = 0;
    auto number = std::from_chars(digits.data(), end, real);
    if (number.ptr != end) return DISP_E_TYPEMISMATCH;
    // "1e400" matches the whole text but cannot be held, so it overflows rather than mismatches.
    if (number.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (number.ec != std::errc()) return DISP_E_TYPEMISMATCH;
    out->kind = Scalar::Kind::Real;
    out->real = real;
    return S_OK;
}

// To the nearest integer, a half to the even neighbour. Finite input only.
double roundHalfEven(double x) {
    // Examples: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3 and a rest of 0.5; fmod(-3, 2) is
    // -1, not 0, so the result is -2.
    const double below = std::floor(x);
    const double rest = x - below;
    if (rest > 0.5) return below + 1;
    if (rest < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

template <typename Int>
HRESULT toInteger(const Scalar& s, Int* out) {
    constexpr Int lo = std::numeric_limits<Int>::min();
    constexpr Int hi = std::numeric_limits<Int>::max();
    if (s.kind == Scalar::Kind::Real) {
        // NaN and infinities are refused before the cast, which would be undefined for them.
        if (!std::isfinite(s.real)) return DISP_E_OVERFLOW;
        const double r = roundHalfEven(s.real);
        // 32767.5 rounds to 32768, which exceeds int16's maximum, so VT_I2 gets DISP_E_OVERFLOW.
        if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return DISP_E_OVERFLOW;
        *out = static_cast<Int>(r);
        return S_OK;
    }
    // Texts never reach here, because they are parsed before any non-text target is built; Nothing
    // counts as 0.
    const std::int64_t n = s.kind == Scalar::Kind::Integer ? s.integer : 0;
    if (n < lo || n > hi) return DISP_E_OVERFLOW;
    *out = static_cast<Int>(n);
    return S_OK;
}

double toReal(const Scalar& s) {
    if (s.kind == Scalar::Kind::Real) return s.real;
    return s.kind == Scalar::Kind::Integer ? static_cast<double>(s.integer) : 0.0;
}

std::u16string toText(const Scalar& s) {
    if (s.kind == Scalar::Kind::Text) return std::u16string(s.text);
    if (s.kind == Scalar::Kind::Nothing) return {};
    // 64 bytes exceeds the longest form to_chars writes for an int64 or a double, so r.ptr marks a
    // complete number.
    char buffer[64];
    std::to_chars_result r{};
    if (s.kind == Scalar::Kind::Integer) {
        r = std::to_chars(buffer, buffer + sizeof buffer, s.integer);
    } else if (s.single) {
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(s.real));
    } else {
        r = std::to_chars(buffer, buffer + sizeof buffer, s.real);
    }
    return std::u16string(buffer, r.ptr);
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, VARTYPE vt) {
    if (!dest || !source) return E_INVALIDARG;
    Scalar s;
    if (HRESULT hr = readScalar(source, &s); FAILED(hr)) return hr;
    // Text to text is taken unparsed; "true" and "false" are accepted only when the target is
    // VT_BOOL.
    if (s.kind == Scalar::Kind::Text && vt != VT_BSTR) {
        const std::u16string_view text = s.text;
        if (HRESULT hr = parseText(text, vt == VT_BOOL, &s); FAILED(hr)) return hr;
    }
    // The new value is made whole before dest is touched: dest may be source.
    VARIANT made;
    made.vt = vt;
    switch (vt) {
        case VT_I2:
            if (HRESULT hr = toInteger(s, &made.iVal); FAILED(hr)) return hr;
            break;
        case VT_I4:
            if (HRESULT hr = toInteger(s, &made.lVal); FAILED(hr)) return hr;
            break;
        case VT_R8:
            made.dblVal = toReal(s);
            break;
        case VT_R4: {
            const double d = toReal(s);
            // 1e39 overflows a float and is refused; NaN and infinities pass on as their float
            // counterparts.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
                return DISP_E_OVERFLOW;
            made.fltVal = static_cast<float>(d);
            break;
        }
        case VT_BOOL:
            // Any non-zero number is true, such as 0.5 or NaN (which never equals 0); Nothing and
            // the text "0" are false.
            made.boolVal = toReal(s) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR: {
            const std::u16string text = toText(s);
            made.bstrVal = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
            if (!made.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    // dest is touched only now, so any earlier failure leaves its old value in place.
    VariantClear(dest);
    *dest = made;
    return S_OK;
}

void VariantSetMissing(VARIANT* v) {
    VariantClear(v);
    v->vt = VT_ERROR;
    v->scode = DISP_E_PARAMNOTFOUND;
}

bool VariantIsMissing(const VARIANT* v) {
    // At most eight references are followed; a deeper or circular chain reads as not missing.
    for (int depth = 0; v && v->vt == (VT_BYREF | VT_VARIANT) && depth < 8; ++depth) v = v->pvarVal;
    if (!v) return false;
    if (v->vt == VT_ERROR) return v->scode == DISP_E_PARAMNOTFOUND;
    if (v->vt == (VT_BYREF | VT_ERROR)) return v->pscode && *v->pscode == DISP_E_PARAMNOTFOUND;
    return false;
}

}  // namespace quillon
