// Wrong PINs tried on one key by many threads at once, each with an engine
// of its own as separate programs would have: no more PINs are checked than
// the key allows before it locks. The checks are counted by standing in for
// OpenSSL's check of a bundle's integrity code, which a PIN try asks once.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/pkcs12.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "platform/sealkit/FolderKeyEngine.h"
#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/SealKitCodes.h"

namespace {
std::atomic<int> pinChecks{0};
}  // namespace

extern "C" int PKCS12_verify_mac(PKCS12* p12, const char* pass, int passlen) {
    using Check = int (*)(PKCS12*, const char*, int);
    static const auto library = reinterpret_cast<Check>(dlsym(RTLD_NEXT, "PKCS12_verify_mac"));
    pinChecks.fetch_add(1);
    return library(p12, pass, passlen);
}

namespace quillon {
namespace {

TEST(PinTriesTest, TwentyWrongTriesAtOnceCheckNoMorePinsThanTheKeyAllows) {
    test::TempDir dir;
    test::makeTestKey(dir / "key", "246810");
    SealKitOptions options;  // the failures allowed by default
    options.keyLocation = (dir / "key").string();
    const int allowed = options.maxPinFailures;
    pinChecks = 0;

    constexpr int kTries = 20;
    std::vector<int> results(kTries, -1);
    std::barrier start(kTries);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTries; ++i) {
        threads.emplace_back([&, i] {
            PinMemory memory;
            FolderKeyEngine engine(options, memory);
            start.arrive_and_wait();
            engine.CheckPin("000000", 0, &results[static_cast<size_t>(i)]);
        });
    }
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(pinChecks.load(), allowed);
    int wrong = 0, locked = 0;
    for (int r : results) {
        wrong += r == kSealKitWrongPin;
        locked += r == kSealKitKeyLocked;
    }
    // The last PIN checked locks the key; every later try is refused unheard.
    EXPECT_EQ(wrong, allowed - 1);
    EXPECT_EQ(locked, kTries - wrong);
    PinMemory memory;
    EXPECT_EQ(FolderKeyEngine(options, memory).PinFailures(), allowed);
}

}  // namespace
}  // namespace quillon
