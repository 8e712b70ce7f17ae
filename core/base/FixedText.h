#pragma once
// A number in fixed notation with two decimals, the text printf's "%.2f"
// gives for it, written without printf. Page boxes are listed this way for
// every page of a document, and the format parsing of printf (or the general
// conversion behind std::to_chars) cost more than the rest of the listing.

#include <cstddef>

namespace quillon {

// The most characters writeFixed2 writes (a double's largest value has 309
// digits before the point).
inline constexpr size_t kFixed2MaxChars = 320;

// Writes v as "%.2f" would (the exact value rounded to two decimals, an exact
// half to the even neighbour; "-" for every negative value, -0 included;
// infinities and NaN as printf writes them) into out, which holds at least
// kFixed2MaxChars characters; no NUL. Returns the end of what was written.
char* writeFixed2(double v, char* out);

}  // namespace quillon
