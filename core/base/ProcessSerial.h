#pragma once
// One process-wide counter. Whatever needs an identity that two objects
// never share (an opened document for the caches that are keyed by it) takes
// the next number: a clock repeats within its resolution, and an address
// comes back as soon as the object it named is freed.

#include <cstdint>

namespace quillon {

class ProcessSerial {
  public:
    // The next number, never 0 (after 2^31 - 1 numbers the count starts at
    // 1 again). Safe from any thread.
    static std::int32_t Next();
};

}  // namespace quillon
