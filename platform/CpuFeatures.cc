/*
 * Tells whether CPUID reports SHA together with SSSE3 and SSE4.1 on x86, checked once per process;
 * on other processors it is always false.
 */
#include "platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace quillon {

bool haveShaInstructions() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool have = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
        const bool ssse3 = (c & (1u << 9)) != 0, sse41 = (c & (1u << 19)) != 0;
        // A processor without leaf 7 answers false.
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return ssse3 && sse41 && (b & (1u << 29)) != 0;
    }();
    return have;
#else
    return false;
#endif
}

}  // namespace quillon
