#pragma once
// Memory straight from the system's pages: regions of zeroed pages, and
// files mapped read-only, for the engine's pools and its document streams.

#include <cstddef>

namespace quillon {

// Whether the system sets swap aside for anonymous pages when they are
// mapped (and may refuse the mapping), or only when they are touched.
enum class SwapReserve { Reserve, NoReserve };

// bytes of private, readable and writable, zero-filled pages; null when the
// system has none to give (or bytes is 0). Pages cost nothing until touched.
void* mapAnonymousPages(std::size_t bytes, SwapReserve reserve);
// The first bytes of the open file fd, mapped private and read-only (a write
// through the pointer faults); null on failure or for 0 bytes. The mapping
// outlives the descriptor.
void* mapFileReadOnly(int fd, std::size_t bytes);
// Gives back bytes of pages from at, which must start on a page boundary: a
// whole mapping, or its head or tail.
void unmapPages(void* at, std::size_t bytes);
// Asks the system to back the range with large pages where it can; a hint
// only, nothing changes where it cannot.
void adviseLargePages(void* at, std::size_t bytes);

}  // namespace quillon
