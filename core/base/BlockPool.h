#pragma once
// Blocks of one fixed size for small objects made by the hundred thousand:
// a document's parsed values. The general allocator spends most of its time
// on such a run looking through empty bins before it carves fresh memory;
// here a block comes off the thread's own free list or is cut from the
// thread's current slab, with no lock and no search.
//
// - Each thread keeps its own free list and its own slab. A block may be
//   freed by another thread than the one that made it: it simply joins the
//   freeing thread's list (every block of a pool is alike).
// - A thread that frees much more than it makes (a render thread dropping
//   a document) hands whole batches of blocks to a list shared by all
//   threads, and a thread with nothing free takes a batch from there before
//   it cuts a new slab, so no thread hoards what another needs.
// - When a thread ends, its free blocks and the rest of its slab go to the
//   shared list. A block freed on a thread after that (during the process's
//   own exit) goes there as well.
// - Slabs are never given back: the memory of the largest document opened
//   stays with the pool for the next one.
//
// One pool per Tag; every block is Size bytes, aligned as new aligns.

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>

namespace quillon {

// The slabs of every pool, cut one after another from large regions mapped
// untouched: memory is faulted in only once a block on it is used, and no
// allocator header is written after each slab (which would touch a page of
// its own). Regions are asked to be backed by large pages, so that filling
// them takes few faults. Regions are never unmapped.
void* takeSlab(std::size_t bytes);

template <std::size_t Size, typename Tag>
class BlockPool {
  public:
    // At least a free block's links, rounded up to new's alignment.
    static constexpr std::size_t kBlockSize =
        ((Size > 3 * sizeof(void*) ? Size : 3 * sizeof(void*)) + alignof(std::max_align_t) - 1) /
        alignof(std::max_align_t) * alignof(std::max_align_t);
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    static constexpr std::size_t kBatch = 512;

    static void* allocate() {
        Cache& c = cache_;
        if (FreeBlock* b = c.list) {
            c.list = b->next;
            --c.count;
            return b;
        }
        if (c.bump != c.end) {
            void* p = c.bump;
            c.bump += kBlockSize;
            return p;
        }
        return refill();
    }

    static void release(void* p) noexcept {
        if (!p) return;
        Cache& c = cache_;
        auto* b = static_cast<FreeBlock*>(p);
        if (c.gone) {
            b->next = nullptr;
            pushShared(b, 1);
            return;
        }
        // A thread may only ever free (one that drops a document made by
        // another): what it holds must still go back when it ends.
        if (!c.registered) registerFlush();
        if (c.count >= kBatch) {
            // The active list is full: it becomes the spare, and a spare
            // already held goes to the other threads.
            if (c.spare) pushShared(c.spare, c.spareCount);
            c.spare = c.list;
            c.spareCount = c.count;
            c.list = nullptr;
            c.count = 0;
        }
        b->next = c.list;
        c.list = b;
        ++c.count;
    }

    // Slabs cut so far, by every thread: how much memory the pool holds.
    static std::size_t slabCount() {
        Shared& s = shared();
        std::lock_guard<std::mutex> hold(s.lock);
        return s.slabs;
    }

  private:
    struct FreeBlock {
        FreeBlock* next;       // within a batch
        FreeBlock* nextBatch;  // in the shared list, on a batch's first block
        std::size_t count;     // in the shared list, on a batch's first block
    };
    static_assert(kBlockSize >= sizeof(FreeBlock));

    // Trivially destructible, so that it stays usable while the thread
    // ends and (for the main thread) while static destructors run.
    struct Cache {
        FreeBlock* list;
        std::size_t count;
        FreeBlock* spare;  // a full batch kept back from the shared list
        std::size_t spareCount;
        char* bump;
        char* end;
        bool gone;
        bool registered;
    };
    static_assert(std::is_trivially_destructible_v<Cache>);

    // Never destroyed: blocks are freed into it up to the process's end.
    struct Shared {
        std::mutex lock;
        FreeBlock* batches = nullptr;
        std::size_t slabs = 0;
    };
    static Shared& shared() {
        static Shared* const s = new Shared;
        return *s;
    }

    // Hands the thread's blocks over when the thread ends.
    struct Flush {
        ~Flush() { flushThread(); }
    };

    static void registerFlush() {
        cache_.registered = true;
        static thread_local Flush flush;
        (void)flush;
    }

    static void pushShared(FreeBlock* first, std::size_t count) {
        first->count = count;
        Shared& s = shared();
        std::lock_guard<std::mutex> hold(s.lock);
        first->nextBatch = s.batches;
        s.batches = first;
    }

    static void* refill() {
        Cache& c = cache_;
        if (c.gone) return ::operator new(kBlockSize);
        if (!c.registered) registerFlush();
        if (c.spare) {
            c.list = c.spare;
            c.count = c.spareCount;
            c.spare = nullptr;
            return allocate();
        }
        Shared& s = shared();
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (FreeBlock* batch = s.batches) {
                s.batches = batch->nextBatch;
                c.list = batch;
                c.count = batch->count;
            } else {
                ++s.slabs;
            }
        }
        if (!c.list) {
            c.bump = static_cast<char*>(takeSlab(kSlabBytes));
            c.end = c.bump + kSlabBytes / kBlockSize * kBlockSize;
        }
        return allocate();
    }

    static void flushThread() noexcept {
        Cache& c = cache_;
        if (c.list) pushShared(c.list, c.count);
        if (c.spare) pushShared(c.spare, c.spareCount);
        // The uncut rest of the slab, as one more batch.
        FreeBlock* rest = nullptr;
        std::size_t restCount = 0;
        for (char* p = c.bump; p != c.end; p += kBlockSize) {
            auto* b = reinterpret_cast<FreeBlock*>(p);
            b->next = rest;
            rest = b;
            ++restCount;
        }
        if (rest) pushShared(rest, restCount);
        c = Cache{};
        c.gone = true;
    }

    static constinit thread_local Cache cache_;
};

template <std::size_t Size, typename Tag>
constinit thread_local typename BlockPool<Size, Tag>::Cache BlockPool<Size, Tag>::cache_{};

// Whether the pools hand out blocks. Under AddressSanitizer everything goes
// to the general allocator instead, so that every use of freed memory is
// still caught. ThreadSanitizer keeps them: its runs are where blocks pass
// between threads.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooledStorage = false;
#else
inline constexpr bool kPooledStorage = true;
#endif

// The storage of a class whose objects come from a pool of their own: its
// operator new and delete call these. T must be final: every object is one
// block of sizeof(T).
template <typename T>
void* poolAllocate() {
    static_assert(std::is_final_v<T>);
    if constexpr (kPooledStorage) return BlockPool<sizeof(T), T>::allocate();
    return ::operator new(sizeof(T));
}
template <typename T>
void poolRelease(void* p) noexcept {
    if constexpr (kPooledStorage) {
        BlockPool<sizeof(T), T>::release(p);
    } else {
        ::operator delete(p);
    }
}

// Buffers of a few kilobytes to a few megabytes that a document keeps a
// while (decoded object streams), from the same large-page regions as the
// pools: kept on the heap, the 1.8 MB that opening a 1,158-page manual keeps
// cost some 430 page faults, more time than decoding it. A size is
// rounded up to a power of two from 4 KiB; a freed buffer waits on the list
// of its size for the next, and the memory is never given back. Larger
// buffers, and every buffer where the pools are off, come from malloc.
// Null when memory runs out. releaseBuffer takes the size asked for.
void* allocateBuffer(std::size_t bytes) noexcept;
void releaseBuffer(void* p, std::size_t bytes) noexcept;

// A base that gives the final class T its pool: `class T final : public
// PooledStorage<T>`. It adds no data, so T keeps its size.
template <typename T>
struct PooledStorage {
    static void* operator new(std::size_t /*size*/) { return poolAllocate<T>(); }
    static void operator delete(void* p) noexcept { poolRelease<T>(p); }
};

}  // namespace quillon
