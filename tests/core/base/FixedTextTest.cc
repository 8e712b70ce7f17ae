// Two-decimal fixed notation, checked against the C library's "%.2f".
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/base/FixedText.h"

namespace {

std::string fixed2(double v) {
    char text[quillon::kFixed2MaxChars];
    return std::string(text, quillon::writeFixed2(v, text));
}

std::string printed(double v) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.2f", v);
    return std::string(text, static_cast<size_t>(n));
}

TEST(FixedText, WritesWhatPrintfWrites) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {
        // Page sizes as files give them.
        0, 612, 792, 595.276, 841.89, 595.2756, 841.8898, 419.528, 1190.55, 14400,
        // Exact halves of a hundredth go to the even neighbour; near halves
        // go by the exact binary value (0.125 is exact, 0.135 is not).
        0.125, 0.375, 0.625, 0.875, 2.5, 0.005, 0.015, 0.025, 0.135, 1.005, 1.115, 2.675, 1.125,
        1.375, 1000000.125, 1000000.375, 0.995, 9.995, 99.995, 999.995,
        // Negative values, negative zero and negatives that round to zero.
        -0.0, -612, -0.001, -0.005, -0.125, -0.375, -1.005, -2.675, -999.995,
        // Tiny and subnormal values.
        1e-3, 4.9999e-3, 5.0001e-3, 1e-300, std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
        // Around the end of the integer path (2^56) and far beyond it.
        72057594037927935.0, 72057594037927936.0, 72057594037927940.0, 36028797018963967.5,
        9007199254740991.5, 4503599627370495.5, 4503599627370496.25, 1e17, 1e22,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        // What printf writes for the rest.
        kInf, -kInf, kNaN, -kNaN};
    for (const double v : values) {
        EXPECT_EQ(fixed2(v), printed(v)) << std::hexfloat << v;
    }
}

TEST(FixedText, AgreesWithPrintfOverManyValues) {
    // Every hundredth and thousandth of the usual page range, then values of
    // every size drawn from random bit patterns.
    for (int i = -200000; i <= 200000; ++i) {
        const double hundredth = i / 100.0;
        const double thousandth = i / 1000.0;
        ASSERT_EQ(fixed2(hundredth), printed(hundredth)) << i;
        ASSERT_EQ(fixed2(thousandth), printed(thousandth)) << i;
    }
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = random();
        // Mostly exponents near the range where the two decimals matter.
        if (i % 2)
            bits = (bits & 0x800fffffffffffffULL) | (static_cast<uint64_t>(1000 + i % 70) << 52);
        const double v = std::bit_cast<double>(bits);
        ASSERT_EQ(fixed2(v), printed(v)) << std::hexfloat << v;
    }
}

}  // namespace
