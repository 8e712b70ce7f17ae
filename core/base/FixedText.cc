#include "core/base/FixedText.h"

#include <bit>
#include <charconv>
#include <cstdint>

namespace quillon {

char* writeFixed2(double v, char* out) {
    // v is m * 2^e exactly, m below 2^53; v * 100 is then (m * 100) * 2^e with
    // m * 100 below 2^60, so whole integers give the exact hundredths and the
    // exact remainder, and the rounding needs no floating point at all.
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t m = biased ? fraction | uint64_t{1} << 52 : fraction;
    const int e = (biased ? biased : 1) - 1075;
    // Beyond 2^56 (and for infinities and NaN) the general conversion
    // writes it; it rounds the exact value the same way.
    if (biased == 0x7ff || e > 3) {
        return std::to_chars(out, out + kFixed2MaxChars, v, std::chars_format::fixed, 2).ptr;
    }
    const uint64_t scaled = m * 100;
    uint64_t hundredths;
    if (e >= 0) {
        hundredths = scaled << e;
    } else if (-e >= 61) {
        hundredths = 0;  // below 2^60 / 2^61: less than half a hundredth
    } else {
        const int shift = -e;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        hundredths = scaled >> shift;
        if (rest > half || (rest == half && (hundredths & 1))) ++hundredths;
    }
    if (bits >> 63) *out++ = '-';
    out = std::to_chars(out, out + kFixed2MaxChars, hundredths / 100).ptr;
    const auto cents = static_cast<unsigned>(hundredths % 100);
    *out++ = '.';
    *out++ = static_cast<char>('0' + cents / 10);
    *out++ = static_cast<char>('0' + cents % 10);
    return out;
}

}  // namespace quillon
