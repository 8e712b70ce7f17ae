// The fixed-size block pool: blocks are never handed out twice at once,
// blocks freed on other threads or left by ended threads are used again
// instead of new slabs, and threads may trade blocks freely. The buffers of
// larger sizes: whole, apart, used again, shared safely between threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/base/BlockPool.h"

namespace quillon {
namespace {

constexpr std::size_t kSize = 48;
// A slab's worth of blocks.
template <typename Pool>
constexpr std::size_t perSlab() {
    return Pool::kSlabBytes / Pool::kBlockSize;
}

TEST(BlockPool, BlocksAreDistinctAlignedAndReusedOnTheSameThread) {
    struct Tag;
    using Pool = BlockPool<kSize, Tag>;
    std::vector<void*> blocks;
    std::set<std::uintptr_t> seen;
    // More than one slab, so the second slab is cut too.
    for (std::size_t i = 0; i < perSlab<Pool>() + 10; ++i) {
        void* p = Pool::allocate();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        std::memset(p, 0xab, kSize);
        EXPECT_TRUE(seen.insert(reinterpret_cast<std::uintptr_t>(p)).second);
        blocks.push_back(p);
    }
    // Blocks never overlap.
    std::uintptr_t last = 0;
    for (const std::uintptr_t p : seen) {
        EXPECT_TRUE(last == 0 || p - last >= kSize);
        last = p;
    }
    EXPECT_EQ(Pool::slabCount(), 2u);
    for (void* p : blocks) Pool::release(p);
    // Every block freed is taken again (with the rest of the second slab)
    // before a third slab is cut: two slabs hold exactly this many.
    std::set<void*> again;
    for (std::size_t i = 0; i < 2 * perSlab<Pool>(); ++i) again.insert(Pool::allocate());
    EXPECT_EQ(again.size(), 2 * perSlab<Pool>());
    EXPECT_EQ(Pool::slabCount(), 2u);
    again.insert(Pool::allocate());
    EXPECT_EQ(Pool::slabCount(), 3u);
    for (void* p : again) Pool::release(p);
    Pool::release(nullptr);
}

TEST(BlockPool, EndedThreadsAndFreeingThreadsGiveTheirBlocksBack) {
    // Threads one after another, each making and freeing the same amount:
    // the blocks of an ended thread serve the next one.
    struct Sequential;
    using Seq = BlockPool<kSize, Sequential>;
    const std::size_t n = 3 * perSlab<Seq>();
    for (int round = 0; round < 20; ++round) {
        std::thread([n] {
            std::vector<void*> v;
            for (std::size_t i = 0; i < n; ++i) v.push_back(Seq::allocate());
            for (void* p : v) Seq::release(p);
        }).join();
    }
    // What one thread needs, and the part slabs left between batches.
    EXPECT_LE(Seq::slabCount(), 6u);

    // One long-lived thread makes, another frees: the freeing thread hands
    // its blocks on in batches instead of keeping them all.
    struct Handover;
    using Hand = BlockPool<kSize, Handover>;
    std::vector<void*> made;
    std::mutex lock;
    std::atomic<int> round{0};
    std::atomic<bool> done{false};
    std::thread freer([&] {
        for (int seen = 0; seen < 20;) {
            if (round.load() == seen) {
                std::this_thread::yield();
                continue;
            }
            std::lock_guard<std::mutex> hold(lock);
            for (void* p : made) Hand::release(p);
            made.clear();
            ++seen;
            done.store(true);
        }
    });
    for (int r = 0; r < 20; ++r) {
        {
            std::lock_guard<std::mutex> hold(lock);
            for (std::size_t i = 0; i < n; ++i) made.push_back(Hand::allocate());
        }
        done.store(false);
        round.fetch_add(1);
        while (!done.load()) std::this_thread::yield();
    }
    freer.join();
    EXPECT_LE(Hand::slabCount(), 8u);

    // Threads that only free, each ending after it freed what this thread
    // made: what they held comes back when they end.
    struct OnlyFreeing;
    using Only = BlockPool<kSize, OnlyFreeing>;
    for (int r = 0; r < 20; ++r) {
        std::vector<void*> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(Only::allocate());
        std::thread([&v] {
            for (void* p : v) Only::release(p);
        }).join();
    }
    EXPECT_LE(Only::slabCount(), 6u);
}

TEST(BlockPool, ThreadsTradingBlocksNeverShareOne) {
    // Each thread stamps every block it makes with a mark of its own, passes
    // half of them to the others, frees what others passed, and checks its
    // own marks before freeing them: a block handed out twice (to one thread
    // or two) would carry another mark.
    struct Trading;
    using Pool = BlockPool<kSize, Trading>;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    using Mark = std::uint64_t;
    auto stamp = [](void* p, Mark m) {
        for (std::size_t k = 0; k < kSize / sizeof(Mark); ++k) static_cast<Mark*>(p)[k] = m;
    };
    auto holds = [](const void* p, Mark m) {
        for (std::size_t k = 0; k < kSize / sizeof(Mark); ++k)
            if (static_cast<const Mark*>(p)[k] != m) return false;
        return true;
    };
    std::mutex lock;
    std::vector<void*> passed;
    std::atomic<int> bad{0};
    auto work = [&](Mark id) {
        Mark next = id << 32;
        std::vector<std::pair<void*, Mark>> mine;
        for (int r = 0; r < kRounds; ++r) {
            for (int i = 0; i < 64; ++i) {
                void* p = Pool::allocate();
                stamp(p, ++next);
                mine.emplace_back(p, next);
            }
            std::vector<void*> theirs;
            {
                std::lock_guard<std::mutex> hold(lock);
                for (int i = 0; i < 32; ++i) {
                    passed.push_back(mine.back().first);
                    mine.pop_back();
                }
                theirs.swap(passed);
            }
            for (const auto& [p, m] : mine)
                if (!holds(p, m)) ++bad;
            for (const auto& [p, m] : mine) Pool::release(p);
            mine.clear();
            for (void* p : theirs) Pool::release(p);
        }
    };
    std::vector<std::thread> threads;
    for (Mark t = 1; t <= kThreads; ++t) threads.emplace_back(work, t);
    for (auto& t : threads) t.join();
    for (void* p : passed) Pool::release(p);
    EXPECT_EQ(bad.load(), 0);
}

// Fills a buffer with a pattern of its own; true when it still holds it.
bool fillOrCheck(void* p, std::size_t bytes, unsigned seed, bool check) {
    auto* b = static_cast<unsigned char*>(p);
    const auto at = [&](std::size_t i) {
        const auto v = static_cast<unsigned char>(seed * 31 + i / 509);
        if (!check) b[i] = v;
        return b[i] == v;
    };
    // Every 509th byte and the last one.
    bool ok = true;
    for (std::size_t i = 0; i < bytes; i += 509) ok = at(i) && ok;
    return bytes == 0 || (at(bytes - 1) && ok);
}

TEST(BlockPool, BuffersOfEverySizeAreWholeApartAndUsedAgain) {
    // Below, at and past the class bounds, and beyond the largest class.
    const std::size_t sizes[] = {0,      1,       4096,      4097,         65536,
                                 100000, 1 << 20, (1 << 22), (1 << 22) + 1};
    std::vector<std::pair<void*, std::size_t>> held;
    for (int round = 0; round < 2; ++round) {
        for (const std::size_t bytes : sizes) {
            void* p = allocateBuffer(bytes);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
            fillOrCheck(p, bytes, static_cast<unsigned>(held.size()), false);
            held.emplace_back(p, bytes);
        }
    }
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_TRUE(fillOrCheck(held[i].first, held[i].second, static_cast<unsigned>(i), true))
            << held[i].second << " bytes";
    // A buffer given back serves the next of its size.
    void* first = held[4].first;
    releaseBuffer(first, held[4].second);
    void* again = allocateBuffer(60000);
    if (kPooledStorage) {
        EXPECT_EQ(again, first);
    }
    held[4].first = again;
    for (const auto& [p, bytes] : held) releaseBuffer(p, bytes);
    releaseBuffer(nullptr, 10);
}

TEST(BlockPool, ThreadsSharingBuffersNeverShareOne) {
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            std::vector<std::pair<void*, std::size_t>> mine;
            for (unsigned i = 0; i < 400; ++i) {
                const std::size_t bytes = std::size_t{3000} << (i % 5);
                void* p = allocateBuffer(bytes);
                fillOrCheck(p, bytes, t * 1000 + i, false);
                mine.emplace_back(p, bytes);
                if (i % 3 == 2) {
                    // Give back the oldest, checked: nobody wrote into it.
                    const auto [q, n] = mine.front();
                    if (!fillOrCheck(q, n, t * 1000 + (i - static_cast<unsigned>(mine.size()) + 1),
                                     true))
                        ++bad;
                    releaseBuffer(q, n);
                    mine.erase(mine.begin());
                }
            }
            for (const auto& [q, n] : mine) releaseBuffer(q, n);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace quillon
