#include "core/base/BlockPool.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

namespace quillon {

namespace {

// Regions are large enough for many slabs and cost nothing until touched.
constexpr std::size_t kRegionBytes = 8 * 1024 * 1024;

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
        const std::size_t size = bytes > kRegionBytes ? bytes : kRegionBytes;
        void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED) throw std::bad_alloc();
        source->next = static_cast<char*>(region);
        source->end = source->next + size;
    }
    void* slab = source->next;
    source->next += bytes;
    return slab;
}

}  // namespace quillon
