// Checked integer arithmetic: each operation gives the exact result when it
// fits the output type and false when it does not, at the edges of the types
// the engine reads offsets, lengths and counts into.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#include "core/base/CheckedInt.h"

namespace {

using quillon::checkedAdd;
using quillon::checkedCast;
using quillon::checkedMul;
using quillon::checkedSub;

// The type edges every case below is built around.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr size_t kSizeMax = std::numeric_limits<size_t>::max();

// The checks work in constant expressions too.
static_assert([] {
    // Evaluated at compile time, so checkedAdd must stay usable in constant expressions or this
    // file stops compiling.
    int out = 0;
    return checkedAdd(1, 2, &out) && out == 3 && !checkedAdd(kIntMax, 1, &out);
}());

enum class Op { Add, Sub, Mul };

// One row of a table: result is compared only when fits is true, so failing rows may put any value
// there.
template <typename T>
struct ArithCase {
    Op op;
    T a, b;
    bool fits;
    T result;  // when it fits
};

template <typename T>
void runArithCases(const ArithCase<T>* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const ArithCase<T>& c = cases[i];
        // out starts at zero so a check that wrote nothing on success would show.
        T out{};
        bool fits = false;
        switch (c.op) {
            case Op::Add:
                fits = checkedAdd(c.a, c.b, &out);
                break;
            case Op::Sub:
                fits = checkedSub(c.a, c.b, &out);
                break;
            case Op::Mul:
                fits = checkedMul(c.a, c.b, &out);
                break;
        }
        // The trace is set after the call and tags both expectations with the row index and
        // operands.
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.a << ", " << c.b);
        EXPECT_EQ(fits, c.fits);
        if (c.fits) {
            EXPECT_EQ(out, c.result);
        }
    }
}

TEST(CheckedInt, IntArithmetic) {
    // 46340 squared is 2147395600, under 2147483647; 46341 squared is 2147488281, over it. kIntMin
    // times -1 overflows because the magnitude of the minimum is one more than the maximum, and -2
    // minus kIntMax is -2147483649, one below kIntMin.
    const ArithCase<int> cases[] = {
        {Op::Add, 2, 3, true, 5},
        {Op::Add, kIntMax - 1, 1, true, kIntMax},
        {Op::Add, kIntMax, 1, false, 0},
        {Op::Add, kIntMin, -1, false, 0},
        {Op::Add, kIntMin, kIntMax, true, -1},
        {Op::Sub, 0, kIntMax, true, -kIntMax},
        {Op::Sub, -2, kIntMax, false, 0},
        {Op::Sub, kIntMin, 1, false, 0},
        {Op::Sub, 0, kIntMin, false, 0},
        {Op::Mul, 46340, 46340, true, 2147395600},
        {Op::Mul, 46341, 46341, false, 0},
        {Op::Mul, kIntMin, -1, false, 0},
        {Op::Mul, -1, kIntMax, true, -kIntMax},
        {Op::Mul, 0, kIntMin, true, 0},
    };
    runArithCases(cases, std::size(cases));
}

TEST(CheckedInt, Int64Arithmetic) {
    // 3037000499 squared is 9223372030926249001, under the int64 maximum 9223372036854775807,
    // while 3037000500 squared is 9223372037000250000, over it; -1 minus kI64Max lands exactly on
    // kI64Min.
    const ArithCase<int64_t> cases[] = {
        {Op::Add, int64_t{1} << 40, int64_t{1} << 40, true, int64_t{1} << 41},
        {Op::Add, kI64Max, 1, false, 0},
        {Op::Add, kI64Max, -1, true, kI64Max - 1},
        {Op::Sub, kI64Min, 1, false, 0},
        {Op::Sub, -1, kI64Max, true, kI64Min},
        {Op::Mul, int64_t{3037000499}, int64_t{3037000499}, true, int64_t{9223372030926249001}},
        {Op::Mul, int64_t{3037000500}, int64_t{3037000500}, false, 0},
        {Op::Mul, kI64Max / 10 + 1, 10, false, 0},
    };
    runArithCases(cases, std::size(cases));
}

TEST(CheckedInt, SizeArithmetic) {
    // For an unsigned type, going below zero is reported as a failure rather than wrapping round.
    const ArithCase<size_t> cases[] = {
        {Op::Add, kSizeMax - 4, 4, true, kSizeMax},
        {Op::Add, kSizeMax, 1, false, 0},
        {Op::Sub, 3, 2, true, 1},
        {Op::Sub, 2, 3, false, 0},  // below zero
        {Op::Mul, kSizeMax / 4, 4, true, kSizeMax / 4 * 4},
        {Op::Mul, kSizeMax / 4 + 1, 4, false, 0},
    };
    runArithCases(cases, std::size(cases));
}

// The operands here are int64 and the output int, so the check runs on the exact sum: 2147483648
// plus -1 is 2147483647 and fits, and kI64Max plus kI64Min is -1 without an overflow in between.
TEST(CheckedInt, MixedTypesAreExact) {
    // The result is checked against the output type, whatever the operands.
    struct Case {
        int64_t a, b;
        bool fitsInt;
        int sum;
    };
    const Case cases[] = {
        {kIntMax, 0, true, kIntMax},
        {int64_t{kIntMax} + 1, -1, true, kIntMax},  // an operand beyond int, the sum inside
        {int64_t{kIntMax}, 1, false, 0},
        {kI64Max, kI64Min, true, -1},
        {int64_t{kIntMin} - 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        int out = 0;
        EXPECT_EQ(checkedAdd(c.a, c.b, &out), c.fitsInt) << c.a << " + " << c.b;
        if (c.fitsInt) {
            EXPECT_EQ(out, c.sum);
        }
    }
    size_t size = 0;
    // An int operand of -1 is refused for a size even though the sum with 0 is computed exactly.
    EXPECT_FALSE(checkedAdd(-1, 0, &size));  // a negative value never fits a size
    // The product of two 32-bit maxima, 0xFFFFFFFE00000001, is expected to be exact, not wrapped
    // at 32 bits; this row needs a 64-bit size_t.
    EXPECT_TRUE(checkedMul(uint32_t{0xFFFFFFFF}, uint32_t{0xFFFFFFFF}, &size));
    EXPECT_EQ(size, uint64_t{0xFFFFFFFE00000001});
}

// Each value is cast to int, uint32 and size; every negative value fails both unsigned types, and
// only values up to 0xFFFFFFFF fit uint32.
TEST(CheckedInt, Narrowing) {
    struct Case {
        int64_t value;
        bool fitsInt, fitsUint32, fitsSize;
    };
    const Case cases[] = {
        {0, true, true, true},
        {kIntMax, true, true, true},
        {int64_t{kIntMax} + 1, false, true, true},
        {kIntMin, true, false, false},
        {-1, true, false, false},
        {0xFFFFFFFF, false, true, true},
        {int64_t{0xFFFFFFFF} + 1, false, false, true},
        {kI64Max, false, false, true},
        {kI64Min, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int i = 0;
        uint32_t u = 0;
        size_t s = 0;
        EXPECT_EQ(checkedCast(c.value, &i), c.fitsInt);
        if (c.fitsInt) {
            // The comparison promotes both to int64, so any sign change in the cast would be
            // caught.
            EXPECT_EQ(i, c.value);
        }
        EXPECT_EQ(checkedCast(c.value, &u), c.fitsUint32);
        if (c.fitsUint32) {
            EXPECT_EQ(u, static_cast<uint64_t>(c.value));
        }
        EXPECT_EQ(checkedCast(c.value, &s), c.fitsSize);
        if (c.fitsSize) {
            EXPECT_EQ(s, static_cast<uint64_t>(c.value));
        }
    }
    // From unsigned: a size beyond the signed range does not fit a signed type.
    int64_t signedSize = 0;
    // kSizeMax is above kI64Max, so the unsigned-to-signed cast has to refuse it.
    EXPECT_FALSE(checkedCast(kSizeMax, &signedSize));
    EXPECT_TRUE(checkedCast(size_t{kI64Max}, &signedSize));
    EXPECT_EQ(signedSize, kI64Max);
    // The target type may be named instead of deduced.
    unsigned char byte = 0;
    // With the target named, the int argument 255 is checked against unsigned char's range of 0 to
    // 255, so 256 fails.
    EXPECT_TRUE(checkedCast<unsigned char>(255, &byte));
    EXPECT_EQ(byte, 255);
    EXPECT_FALSE(checkedCast<unsigned char>(256, &byte));
}

}  // namespace
