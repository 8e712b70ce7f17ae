#pragma once
// Checked integer arithmetic for numbers that come from outside: offsets,
// lengths and counts read from a file or the network. Each operation tells
// whether the exact result fits the type of *out; a value from outside then
// reaches an index, an allocation or a narrower type only after that check,
// never by wrapping or truncating.
//
// The result is stored in *out either way; after a false return it is the
// exact result wrapped to that type and must not be used.
//
// Header-only, so that every layer above core/base may use it without linking
// quillon_base.

#include <type_traits>

namespace quillon {

// The integer types the checks work on (the compiler's overflow built-ins
// take neither bool nor enumerations).
template <typename T>
concept CheckedInteger = std::is_integral_v<T> && !std::is_same_v<std::remove_cv_t<T>, bool>;

// *out = a + b; false when the sum does not fit *out.
template <CheckedInteger A, CheckedInteger B, CheckedInteger R>
[[nodiscard]] constexpr bool checkedAdd(A a, B b, R* out) {
    return !__builtin_add_overflow(a, b, out);
}

// *out = a - b; false when the difference does not fit *out.
template <CheckedInteger A, CheckedInteger B, CheckedInteger R>
[[nodiscard]] constexpr bool checkedSub(A a, B b, R* out) {
    return !__builtin_sub_overflow(a, b, out);
}

// *out = a * b; false when the product does not fit *out.
template <CheckedInteger A, CheckedInteger B, CheckedInteger R>
[[nodiscard]] constexpr bool checkedMul(A a, B b, R* out) {
    return !__builtin_mul_overflow(a, b, out);
}

// *out = value converted to To; false when To cannot hold the value (a
// negative value for an unsigned type, a large one for a narrower type).
template <CheckedInteger To, CheckedInteger From>
[[nodiscard]] constexpr bool checkedCast(From value, To* out) {
    return !__builtin_add_overflow(value, From{0}, out);
}

}  // namespace quillon
