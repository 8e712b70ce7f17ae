// The one reader of random bytes: every byte asked for is filled, however
// many reads it takes; interruptions and short reads are carried on from,
// the device is read only where the kernel has no getrandom, and any other
// failure is an answer, never a loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/RandomBytes.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(RandomBytes, FillsEveryByteAskedForAndNoMore) {
    // 33 MiB is more than one getrandom call gives (32 MiB less one byte),
    // so the last case takes at least two reads.
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{4096},
                                std::size_t{33} << 20}) {
        SCOPED_TRACE(n);
        constexpr std::size_t kGuard = 64;
        std::vector<unsigned char> buffer(n + kGuard, 0);
        ASSERT_TRUE(randomBytes(buffer.data(), n));
        EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(),
                                [](unsigned char c) { return c == 0; }))
            << "bytes past the end were written";
        // No whole block of 256 bytes stays zero: where one read stopped
        // short, the bytes after it would.
        for (std::size_t at = 0; at + 256 <= n; at += 256) {
            ASSERT_FALSE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                                     buffer.begin() + static_cast<std::ptrdiff_t>(at + 256),
                                     [](unsigned char c) { return c == 0; }))
                << "block at " << at << " left unfilled";
        }
    }
    // One byte is filled too: over 64 calls it cannot stay zero every time.
    bool nonZero = false;
    for (int i = 0; i < 64 && !nonZero; ++i) {
        unsigned char one = 0;
        ASSERT_TRUE(randomBytes(&one, 1));
        nonZero = one != 0;
    }
    EXPECT_TRUE(nonZero);
}

TEST(RandomBytes, TwoCallsGiveDifferentBytes) {
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(randomBytes(a, sizeof a));
    ASSERT_TRUE(randomBytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

// A scripted stand-in for getrandom: each call takes the next step, either
// a count of bytes to give (each byte the step's number plus one) or a
// failure with its errno. Past the script every call fails with EIO.
struct Step {
    long give;  // bytes, or -1 for a failure
    int error;
};
std::vector<Step> gScript;
std::size_t gCalls = 0;

long scriptedCall(void* out, std::size_t n) {
    const std::size_t index = gCalls++;
    if (index >= gScript.size()) {
        errno = EIO;
        return -1;
    }
    const Step step = gScript[index];
    if (step.give < 0) {
        errno = step.error;
        return -1;
    }
    const auto given = std::min(static_cast<std::size_t>(step.give), n);
    std::memset(out, static_cast<int>(index + 1), given);
    return static_cast<long>(given);
}

TEST(RandomBytes, RetriesInterruptionsFallsBackOnlyWithoutTheCallAndStopsOnFailure) {
    test::TempDir dir;
    const std::string device = (dir / "device").string();
    {
        std::ofstream out(device, std::ios::binary);
        out << "0123456789";
    }
    const std::string missing = (dir / "missing").string();
    struct Case {
        const char* name;
        std::vector<Step> script;
        std::string fallback;
        std::size_t n;
        bool ok;
        std::string want;  // the bytes, when ok
        std::size_t calls;
    };
    const Case cases[] = {
        {"one read", {{8, 0}}, device, 8, true, std::string(8, '\1'), 1},
        {"interrupted and short reads carry on",
         {{-1, EINTR}, {3, 0}, {-1, EINTR}, {5, 0}},
         device,
         8,
         true,
         std::string(3, '\2') + std::string(5, '\4'),
         4},
        {"no getrandom: the device gives the rest",
         {{2, 0}, {-1, ENOSYS}},
         device,
         6,
         true,
         std::string(2, '\1') + "0123",
         2},
        {"no getrandom and a device that ends early", {{-1, ENOSYS}}, device, 11, false, "", 1},
        {"no getrandom and no device", {{-1, ENOSYS}}, missing, 4, false, "", 1},
        // Any other failure is an answer: never the device, never again.
        {"a failure that is no interruption", {{4, 0}, {-1, EIO}}, device, 8, false, "", 2},
        {"a call that gives nothing", {{0, 0}, {8, 0}}, device, 8, false, "", 1},
        {"nothing asked, nothing called", {}, device, 0, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gScript = c.script;
        gCalls = 0;
        std::vector<unsigned char> out(c.n + 1, 0xEE);
        const bool ok = randomBytesFrom(scriptedCall, c.fallback.c_str(), out.data(), c.n);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(gCalls, c.calls);
        EXPECT_EQ(out[c.n], 0xEE) << "a byte past the end was written";
        if (ok) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.n)),
                      c.want);
        }
    }
}

}  // namespace
}  // namespace quillon
