/*
 * Hands out the process-wide serials with a lock-free compare-and-swap loop.
 */
#include "core/base/ProcessSerial.h"

#include <atomic>
#include <limits>

namespace quillon {

std::int32_t ProcessSerial::Next() {
    static std::atomic<std::int32_t> last{0};
    std::int32_t now = last.load();
    std::int32_t next = 0;
    do {
        // A failed exchange reloads now and retries, so racing threads never take the same number.
        next = now == std::numeric_limits<std::int32_t>::max() ? 1 : now + 1;
    } while (!last.compare_exchange_weak(now, next));
    return next;
}

}  // namespace quillon
