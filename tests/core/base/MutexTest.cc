/*
 * Checks that quillon::Mutex is recursive: the holder may lock it again, and another thread gets
 * it only after as many unlocks as locks. MutexLocker takes it for one scope and nests the same
 * way. Each check of whether the mutex is free runs try_lock on a separate thread, because the
 * holder's own try_lock would simply re-enter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/base/Mutex.h"

namespace {

TEST(Mutex, IsReenteredByItsHolderAndFreedAfterAsManyUnlocks) {
    quillon::Mutex mutex;
    mutex.lock();
    mutex.lock();  // the holder continues

    auto otherThreadGetsIt = [&mutex] {
        bool got = false;
        std::thread other([&] {
            got = mutex.try_lock();
            if (got) mutex.unlock();
        });
        other.join();
        return got;
    };
    EXPECT_FALSE(otherThreadGetsIt());
    mutex.unlock();
    EXPECT_FALSE(otherThreadGetsIt()) << "free after one of two unlocks";
    mutex.unlock();
    EXPECT_TRUE(otherThreadGetsIt());
}

TEST(Mutex, ABlockedThreadProceedsOnlyAfterTheLastUnlock) {
    quillon::Mutex mutex;
    std::atomic<int> unlocksDone{0};
    std::atomic<bool> waiting{false};
    int seenByOther = -1;

    mutex.lock();
    mutex.lock();
    std::thread other([&] {
        waiting = true;
        mutex.lock();
        // Records how many unlocks had been done when lock returned; a value of 2 shows the first
        // of two unlocks did not free the mutex.
        seenByOther = unlocksDone.load();
        mutex.unlock();
    });
    while (!waiting) std::this_thread::yield();
    // Give the other thread time to block; correctness does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The counter is set before each unlock, so a thread woken by that unlock sees that unlock's
    // number.
    unlocksDone = 1;
    mutex.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    unlocksDone = 2;
    mutex.unlock();
    other.join();
    EXPECT_EQ(seenByOther, 2);
}

TEST(MutexLocker, HoldsForOneScopeAndNests) {
    quillon::Mutex mutex;
    {
        quillon::MutexLocker outer(mutex);
        quillon::MutexLocker inner(mutex);
        bool got = true;
        std::thread([&] { got = mutex.try_lock(); }).join();
        EXPECT_FALSE(got);
    }
    bool got = false;
    std::thread([&] {
        got = mutex.try_lock();
        if (got) mutex.unlock();
    }).join();
    EXPECT_TRUE(got);
}

}  // namespace
