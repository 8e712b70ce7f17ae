#pragma once
// A stream over a private read/write copy of the caller's bytes, used for
// documents opened from memory.

#include <cstdint>

#include "core/pdf/MemStream.h"

namespace quillon {

class VirtualMemStream : public MemStream {
  public:
    // A failed allocation (or no bytes) leaves the stream not ok.
    VirtualMemStream(const void* bytes, int64_t length, Object* dict);
    ~VirtualMemStream() override;

    BaseStream* makeSubStream(int64_t start, bool limited, int64_t length, Object* dict) override;

  private:
    void* region_ = nullptr;
    int64_t regionSize_ = 0;
};

}  // namespace quillon
