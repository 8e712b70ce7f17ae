/*
 * Thin wrappers over mmap, munmap and madvise: each turns MAP_FAILED into null and treats a zero
 * size or a negative descriptor as a request for nothing.
 */
#include "platform/MemoryMap.h"

#include <sys/mman.h>

namespace quillon {

void* mapAnonymousPages(std::size_t bytes, SwapReserve reserve) {
    if (bytes == 0) return nullptr;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (reserve == SwapReserve::NoReserve) flags |= MAP_NORESERVE;
    // An anonymous mapping takes descriptor -1 and offset 0; the kernel picks the address.
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    return m == MAP_FAILED ? nullptr : m;
}

void* mapFileReadOnly(int fd, std::size_t bytes) {
    if (fd < 0 || bytes == 0) return nullptr;
    void* m = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    return m == MAP_FAILED ? nullptr : m;
}

void unmapPages(void* at, std::size_t bytes) {
    if (at && bytes > 0) munmap(at, bytes);
}

void adviseLargePages([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    (void)madvise(at, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace quillon
