/*
 * Holds the process-wide decode limits in one relaxed atomic per field, starting from the
 * DecodeLimits defaults. setDecodeLimits overwrites only positive fields, and decodeLimits reads
 * all four back. streamDecodeBound turns them into one stream's cap.
 */
#include "core/pdf/DecodeLimits.h"

#include <algorithm>
#include <atomic>

#include "core/base/CheckedInt.h"

namespace quillon {

namespace {

// Set once at start-up, read by every decoder on every thread.
std::atomic<int64_t> gMaxStreamBytes{DecodeLimits{}.maxStreamBytes};
std::atomic<int64_t> gMaxStreamRatio{DecodeLimits{}.maxStreamRatio};
std::atomic<int64_t> gMaxPageBytes{DecodeLimits{}.maxPageBytes};
std::atomic<int64_t> gMaxPageOperations{DecodeLimits{}.maxPageOperations};

void setIfPositive(std::atomic<int64_t>& to, int64_t value) {
    if (value > 0) to.store(value, std::memory_order_relaxed);
}

}  // namespace

DecodeLimits decodeLimits() {
    DecodeLimits l;
    l.maxStreamBytes = gMaxStreamBytes.load(std::memory_order_relaxed);
    l.maxStreamRatio = gMaxStreamRatio.load(std::memory_order_relaxed);
    l.maxPageBytes = gMaxPageBytes.load(std::memory_order_relaxed);
    l.maxPageOperations = gMaxPageOperations.load(std::memory_order_relaxed);
    return l;
}

void setDecodeLimits(const DecodeLimits& limits) {
    setIfPositive(gMaxStreamBytes, limits.maxStreamBytes);
    setIfPositive(gMaxStreamRatio, limits.maxStreamRatio);
    setIfPositive(gMaxPageBytes, limits.maxPageBytes);
    setIfPositive(gMaxPageOperations, limits.maxPageOperations);
}

// A negative length, or a product that overflows, falls back to maxStreamBytes. With the defaults,
// 100 encoded bytes give 110000, raised to the 1 MiB floor; 1000000 bytes give 1.1e9, cut to 256
// MiB. A maxStreamBytes below the floor still wins.
int64_t streamDecodeBound(int64_t encodedLength) {
    const DecodeLimits l = decodeLimits();
    int64_t byRatio = 0;
    if (encodedLength < 0 || !checkedMul(encodedLength, l.maxStreamRatio, &byRatio))
        byRatio = l.maxStreamBytes;
    return std::min(l.maxStreamBytes, std::max(byRatio, DecodeLimits::kRatioFloor));
}

}  // namespace quillon
