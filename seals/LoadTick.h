#pragma once
// Load ticks: the identity of one opened document for the seal object's
// caches. Every open takes the next number of one process-wide counter, so
// two documents never share a tick, whether they are opened in the same
// millisecond or at the same address. 0 stands for "no document".

#include <cstdint>

namespace quillon {

class LoadTick {
  public:
    // The next tick, never 0 (after 2^31 - 1 opens the count starts at 1
    // again).
    static std::int32_t Next();
};

}  // namespace quillon
