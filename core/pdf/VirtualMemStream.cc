#include "core/pdf/VirtualMemStream.h"

#include <sys/mman.h>

#include <cstring>

namespace quillon {

VirtualMemStream::VirtualMemStream(const void* bytes, int64_t length, Object* dict)
    : MemStream(nullptr, 0, 0, dict) {
    if (!bytes || length <= 0) return;
    void* m = mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return;
    std::memcpy(m, bytes, static_cast<size_t>(length));
    region_ = m;
    regionSize_ = length;
    setBuffer(static_cast<unsigned char*>(m), 0, length);
}

VirtualMemStream::~VirtualMemStream() {
    if (region_) munmap(region_, static_cast<size_t>(regionSize_));
}

BaseStream* VirtualMemStream::makeSubStream(int64_t start, bool, int64_t length, Object* dict) {
    return makeWholeDataSubStream(start, length, dict);
}

}  // namespace quillon
