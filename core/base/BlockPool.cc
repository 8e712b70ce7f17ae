#include "core/base/BlockPool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/MemoryMap.h"

namespace quillon {

namespace {

// Regions are large enough for many slabs and cost nothing until touched.
constexpr std::size_t kRegionBytes = 8 * 1024 * 1024;
// The size of the system's large pages, to which regions are aligned.
constexpr std::size_t kLargePageBytes = 2 * 1024 * 1024;

// A region of size bytes (a multiple of kLargePageBytes) on a large-page
// boundary. Reading a document fills the pools in one burst, and a page
// fault costs microseconds (many on a virtual machine), more than making
// the blocks that fill the page: asked to back the region with large pages,
// the system takes one fault where it would take 512. Where it does not do
// so, the region is paged as usual.
char* mapRegion(std::size_t size) {
    const std::size_t mapped = size + kLargePageBytes;
    void* raw = mapAnonymousPages(mapped, SwapReserve::NoReserve);
    if (!raw) throw std::bad_alloc();
    char* start = static_cast<char*>(raw);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    char* region = start + ((kLargePageBytes - at % kLargePageBytes) % kLargePageBytes);
    // The unaligned head and the tail beyond the region go back at once.
    if (region > start) unmapPages(start, static_cast<std::size_t>(region - start));
    if (char* tail = region + size; tail < start + mapped)
        unmapPages(tail, static_cast<std::size_t>(start + mapped - tail));
    adviseLargePages(region, size);
    return region;
}

struct SlabSource {
    std::mutex lock;
    char* next = nullptr;
    char* end = nullptr;
};

// The buffer sizes kept on lists: 4 KiB to 4 MiB.
constexpr int kSmallestBufferShift = 12;
constexpr int kBufferClasses = 11;

struct BufferLists {
    std::mutex lock;
    void* free[kBufferClasses] = {};
};

BufferLists& bufferLists() {
    // Never destroyed: buffers are given back up to the process's end.
    static BufferLists* const lists = new BufferLists;
    return *lists;
}

// The class of a buffer of `bytes`, or -1 for one left to malloc.
int bufferClass(std::size_t bytes) {
    if (!kPooledStorage) return -1;
    int c = 0;
    while (c < kBufferClasses && (std::size_t{1} << (kSmallestBufferShift + c)) < bytes) ++c;
    return c < kBufferClasses ? c : -1;
}

}  // namespace

void* allocateBuffer(std::size_t bytes) noexcept {
    const int c = bufferClass(bytes);
    if (c < 0) return std::malloc(bytes ? bytes : 1);
    BufferLists& lists = bufferLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    if (void* p = lists.free[c]) {
        lists.free[c] = *static_cast<void**>(p);
        return p;
    }
    try {
        return takeSlab(std::size_t{1} << (kSmallestBufferShift + c));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void releaseBuffer(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    const int c = bufferClass(bytes);
    if (c < 0) {
        std::free(p);
        return;
    }
    BufferLists& lists = bufferLists();
    std::lock_guard<std::mutex> hold(lists.lock);
    *static_cast<void**>(p) = lists.free[c];
    lists.free[c] = p;
}

void* takeSlab(std::size_t bytes) {
    // Never destroyed: pools take slabs up to the process's end.
    static SlabSource* const source = new SlabSource;
    std::lock_guard<std::mutex> hold(source->lock);
    if (static_cast<std::size_t>(source->end - source->next) < bytes) {
        std::size_t size = bytes > kRegionBytes ? bytes : kRegionBytes;
        size = (size + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
        source->next = mapRegion(size);
        source->end = source->next + size;
    }
    void* slab = source->next;
    source->next += bytes;
    return slab;
}

}  // namespace quillon
