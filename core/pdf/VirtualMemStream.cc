/*
 * Copies the caller's bytes into freshly mapped anonymous pages, reserved against swap, and points
 * the underlying memory stream at that copy; the destructor unmaps the pages again.
 */
#include "core/pdf/VirtualMemStream.h"

#include <cstring>

#include "platform/MemoryMap.h"

namespace quillon {

VirtualMemStream::VirtualMemStream(const void* bytes, int64_t length, Object* dict)
    : MemStream(nullptr, 0, 0, dict) {
    // Without bytes or pages the stream keeps the empty buffer it was constructed with.
    if (!bytes || length <= 0) return;
    void* m = mapAnonymousPages(static_cast<size_t>(length), SwapReserve::Reserve);
    if (!m) return;
    std::memcpy(m, bytes, static_cast<size_t>(length));
    // Set only after a successful copy, so the destructor unmaps just a region this object mapped.
    region_ = m;
    regionSize_ = length;
    setBuffer(static_cast<unsigned char*>(m), 0, length);
}

VirtualMemStream::~VirtualMemStream() {
    if (region_) unmapPages(region_, static_cast<size_t>(regionSize_));
}

// The limited flag is ignored; every window is made by makeWholeDataSubStream.
BaseStream* VirtualMemStream::makeSubStream(int64_t start, bool, int64_t length, Object* dict) {
    return makeWholeDataSubStream(start, length, dict);
}

}  // namespace quillon
