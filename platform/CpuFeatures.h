#pragma once
// What the processor offers beyond the baseline the code is built for.

namespace quillon {

// Whether the processor has the SHA extensions (and the SSSE3 and SSE4.1
// the code using them needs). Asked once; false off x86.
bool haveShaInstructions();

}  // namespace quillon
