// The bound on what one stream may decode to: a multiple of its encoded
// size, never below a floor for small streams, never above the absolute
// bound.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/pdf/DecodeLimits.h"

namespace quillon {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Puts the defaults back whatever a test changed.
struct DefaultLimits {
    ~DefaultLimits() { setDecodeLimits(DecodeLimits{}); }
};

TEST(DecodeLimitsTest, BoundFollowsTheEncodedSizeBetweenFloorAndCeiling) {
    DefaultLimits restore;
    const DecodeLimits defaults;
    const struct {
        int64_t encoded;
        int64_t bound;
    } cases[] = {
        {0, DecodeLimits::kRatioFloor},
        {100, DecodeLimits::kRatioFloor},
        {10 * 1024, 10 * 1024 * defaults.maxStreamRatio},
        {kMiB, defaults.maxStreamBytes},
        {INT64_MAX / 2, defaults.maxStreamBytes},  // the product overflows
        {-1, defaults.maxStreamBytes},             // an unknown length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(streamDecodeBound(c.encoded), c.bound);
    }
}

TEST(DecodeLimitsTest, SettingsReplaceOnlyPositiveValues) {
    DefaultLimits restore;
    DecodeLimits changed;
    changed.maxStreamBytes = 8 * kMiB;
    changed.maxStreamRatio = 0;  // kept
    changed.maxPageBytes = -5;   // kept
    changed.maxPageOperations = 1234;
    setDecodeLimits(changed);
    const DecodeLimits now = decodeLimits();
    EXPECT_EQ(now.maxStreamBytes, 8 * kMiB);
    EXPECT_EQ(now.maxStreamRatio, DecodeLimits{}.maxStreamRatio);
    EXPECT_EQ(now.maxPageBytes, DecodeLimits{}.maxPageBytes);
    EXPECT_EQ(now.maxPageOperations, 1234);
    EXPECT_EQ(streamDecodeBound(kMiB), 8 * kMiB);
    // An absolute bound below the floor wins over it.
    changed.maxStreamBytes = 1000;
    setDecodeLimits(changed);
    EXPECT_EQ(streamDecodeBound(10), 1000);
}

}  // namespace
}  // namespace quillon
