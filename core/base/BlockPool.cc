#include "core/base/BlockPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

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
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* start = static_cast<char*>(raw);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    char* region = start + ((kLargePageBytes - at % kLargePageBytes) % kLargePageBytes);
    // The unaligned head and the tail beyond the region go back at once.
    if (region > start) munmap(start, static_cast<std::size_t>(region - start));
    if (char* tail = region + size; tail < start + mapped)
        munmap(tail, static_cast<std::size_t>(start + mapped - tail));
#ifdef MADV_HUGEPAGE
    (void)madvise(region, size, MADV_HUGEPAGE);
#endif
    return region;
}

struct SlabSource {
    std::mutex lock;
    char* next = nullptr;
    char* end = nullptr;
};

}  // namespace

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
