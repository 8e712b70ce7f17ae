// Timers, rectangles and the small text and memory helpers.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "core/base/Geometry.h"
#include "core/base/StringUtil.h"
#include "core/base/Timer.h"

namespace {

TEST(Timer, MeasuresBetweenStartAndStop) {
    quillon::Timer timer;
    // Setting the ticks by hand pins the unit: a gap of 2,500,000 between start and stop reads as
    // 2.5 ms, so the ticks count nanoseconds.
    timer.start = 1'000'000;
    timer.stop = 3'500'000;
    EXPECT_DOUBLE_EQ(quillon::timerElapsedMs(&timer), 2.5);
    // A real start, sleep and stop can only be checked loosely: stop must not come before start,
    // and the span must not be negative.
    quillon::timerStart(&timer);
    quillon::sleepMs(1);
    quillon::timerStop(&timer);
    EXPECT_GE(timer.stop, timer.start);
    EXPECT_GE(quillon::timerElapsedMs(&timer), 0.0);
    // A null timer is ignored by start and stop, and it measures as zero.
    quillon::timerStart(nullptr);
    quillon::timerStop(nullptr);
    EXPECT_EQ(quillon::timerElapsedMs(nullptr), 0.0);
    quillon::sleepMs(-5);  // returns at once
}

TEST(SmallHelpers, SwapAndZero) {
    int a = 1, b = 2;
    quillon::swapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    double x = 1.5, y = -2.25;
    quillon::swapDouble(x, y);
    EXPECT_EQ(x, -2.25);
    EXPECT_EQ(y, 1.5);
    unsigned char block[5] = {1, 2, 3, 4, 5};
    // Only the first 4 of the 5 bytes are cleared, so the untouched last byte shows the count is
    // kept exactly; a null block with a nonzero count is ignored.
    quillon::zeroMemory(block, 4);
    EXPECT_EQ(std::vector<int>(block, block + 5), (std::vector<int>{0, 0, 0, 0, 5}));
    quillon::zeroMemory(nullptr, 4);
}

bool sameRect(const quillon::IntRect& a, const quillon::IntRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST(Rectangles, Intersection) {
    struct Case {
        quillon::IntRect a, b;
        bool meets;
        quillon::IntRect overlap;
    };
    // Edges that only touch still meet, with a zero-width overlap, while a one-unit gap or a
    // negative width does not; the last case puts both right edges past INT_MAX and still expects
    // a's full width of 10.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, true, {10, 0, 0, 5}},  // touching edges
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},    // inside
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, true, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, false, {}},
        {{0, 0, 10, 10}, {0, -6, 5, 5}, false, {}},
        {{0, 0, 10, 10}, {3, 3, -2, 2}, false, {}},
        {{INT_MAX - 1, 0, 10, 10}, {INT_MAX - 5, 0, 100, 1}, true, {INT_MAX - 1, 0, 10, 1}},
    };
    for (const Case& c : cases) {
        // Filled with -1 so a result left unwritten can't match an expected overlap by chance; it
        // is checked only when the rectangles meet.
        quillon::IntRect out{-1, -1, -1, -1};
        EXPECT_EQ(quillon::intersectRect(&c.a, &c.b, &out), c.meets);
        if (c.meets) {
            EXPECT_TRUE(sameRect(out, c.overlap))
                << out.x << "," << out.y << "," << out.w << "," << out.h;
        }
    }
    quillon::IntRect r{0, 0, 1, 1}, out;
    EXPECT_FALSE(quillon::intersectRect(nullptr, &r, &out));
    EXPECT_FALSE(quillon::intersectRect(&r, nullptr, &out));
    EXPECT_FALSE(quillon::intersectRect(&r, &r, nullptr));
}

TEST(Rectangles, ConversionsAndContainment) {
    quillon::DoubleRect d;
    quillon::IntRect i{1, -2, 30, 40};
    quillon::intRectToDouble(&d, &i);
    EXPECT_EQ(d.x, 1.0);
    EXPECT_EQ(d.y, -2.0);
    EXPECT_EQ(d.w, 30.0);
    EXPECT_EQ(d.h, 40.0);

    // All three orderings of the same ends must give one rectangle, so the ends are sorted: x from
    // 1 to 4 or from 4 to 1 gives x 1 and w 3 either way.
    for (auto [x1, x2, y1, y2] : {std::array<double, 4>{1, 4, 2, 7}, {4, 1, 7, 2}, {4, 1, 2, 7}}) {
        quillon::rectFromRanges(&d, x1, x2, y1, y2);
        EXPECT_EQ(d.x, 1.0);
        EXPECT_EQ(d.y, 2.0);
        EXPECT_EQ(d.w, 3.0);
        EXPECT_EQ(d.h, 5.0);
    }

    quillon::IntRect box{10, 20, 5, 5};
    struct Point {
        int x, y;
        bool inside;
    };
    // Both far edges count as inside: box {10,20,5,5} holds x 10 to 15 and y 20 to 25, so 15,25 is
    // in while 16 or 26 is out.
    for (Point p :
         {Point{10, 20, true}, Point{15, 25, true}, Point{12, 22, true}, Point{9, 20, false},
          Point{16, 20, false}, Point{10, 26, false}, Point{10, 19, false}})
        EXPECT_EQ(quillon::rectContains(&box, p.x, p.y), p.inside) << p.x << "," << p.y;
    EXPECT_FALSE(quillon::rectContains(nullptr, 0, 0));

    quillon::WinRect w;
    // Width and height become far edges: 3+10 gives right 13, and 4+20 gives bottom 24.
    quillon::setWinRect(&w, 3, 4, 10, 20);
    EXPECT_EQ(w.left, 3);
    EXPECT_EQ(w.top, 4);
    EXPECT_EQ(w.right, 13);
    EXPECT_EQ(w.bottom, 24);
    quillon::setWinRect(nullptr, 0, 0, 0, 0);
}

TEST(StringHelpers, CopyCompareAndEmpty) {
    struct Copy {
        size_t size;
        const char* text;
        std::string expected;
    };
    // With size 3, only two characters fit before the NUL, giving "ab"; size 1 leaves room for the
    // NUL alone.
    for (const Copy& c :
         {Copy{8, "abc", "abc"}, Copy{4, "abc", "abc"}, Copy{3, "abc", "ab"}, Copy{1, "abc", ""}}) {
        char buffer[16];
        // Prefilling with '#' lets the check after the copy see that no byte past the terminator
        // was written.
        std::memset(buffer, '#', sizeof buffer);
        quillon::copyStringN(buffer, c.size, c.text);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(buffer[c.expected.size() + 1], '#') << "nothing written after the NUL";
    }
    char untouched[4] = "xyz";
    // A zero size, a null source or a null target leaves the buffer as it was.
    quillon::copyStringN(untouched, 0, "abc");
    quillon::copyStringN(untouched, 4, nullptr);
    quillon::copyStringN(nullptr, 4, "abc");
    EXPECT_STREQ(untouched, "xyz");

    // Two nulls count as equal; a null and a text never do.
    EXPECT_TRUE(quillon::stringsEqual(nullptr, nullptr));
    EXPECT_FALSE(quillon::stringsEqual("a", nullptr));
    EXPECT_FALSE(quillon::stringsEqual(nullptr, "a"));
    EXPECT_TRUE(quillon::stringsEqual("abc", "abc"));
    EXPECT_FALSE(quillon::stringsEqual("abc", "abd"));
    EXPECT_TRUE(quillon::stringsEqual("", ""));

    EXPECT_TRUE(quillon::isEmptyString(nullptr));
    EXPECT_TRUE(quillon::isEmptyString(""));
    EXPECT_FALSE(quillon::isEmptyString(" "));
}

// Reduces a comparison to -1, 0 or 1, since compareNoCase and strcasecmp need agree only in sign,
// not in magnitude.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// The C library's comparison in the C locale (which the tests run in) is
// the oracle: the ASCII letters fold, nothing else does, and a NUL ends a
// text even within the count.
TEST(StringHelpers, CompareNoCaseAgreesWithTheCLibraryInTheCLocale) {
    struct Case {
        const char* a;
        const char* b;
    };
    // '@', '[', '`' and '{' sit right beside the ASCII letters but don't fold, high bytes don't
    // fold either, a prefix orders before the longer text, and an embedded NUL ends the first
    // text.
    const Case cases[] = {
        {"xref", "XREF"},
        {"Trailer", "trailer"},
        {"abc", "abd"},
        {"ABC", "abd"},
        {"abd", "ABC"},
        {"abc", "ab"},
        {"", ""},
        {"", "a"},
        {"a[", "A{"},
        {"@", "`"},
        {"Z", "z"},
        {"z", "["},
        {"\xC4", "\xE4"},
        {"\xC9t", "\xC9T"},
        {"obj 12 0", "OBJ"},
        {"type", "TYPEX"},
        {"abc\0x", "abc"},
        {"null", "NULL"},
        {"false", "FALSE "},
        {"truE", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(quillon::compareNoCase(c.a, c.b)), sign(strcasecmp(c.a, c.b)));
        EXPECT_EQ(sign(quillon::compareNoCase(c.b, c.a)), sign(strcasecmp(c.b, c.a)));
        // Count 0 always compares equal; 1, 3 and 4 stop inside or at the end of the short texts,
        // and 8 reaches the end of each text.
        for (size_t n : {0, 1, 3, 4, 8}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(sign(quillon::compareNoCase(c.a, c.b, n)), sign(strncasecmp(c.a, c.b, n)));
        }
    }
    // Bytes past a NUL inside the count are not compared.
    const char a[] = {'o', 'b', '\0', 'x'}, b[] = {'O', 'B', '\0', 'y'};
    // sizeof a is 4, so the count reaches index 3, where 'x' and 'y' differ.
    EXPECT_EQ(quillon::compareNoCase(a, b, sizeof a), 0);
}

}  // namespace
