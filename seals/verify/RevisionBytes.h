#pragma once
// A revision's bytes: a window on the document's own buffer (which the
// history holds) that, like the document's stream, reads a window of its own
// made without a length up to its end.

#include <cstdint>

#include "core/pdf/MemStream.h"

namespace quillon {

class RevisionBytes final : public MemStream {
  public:
    RevisionBytes(const unsigned char* buffer, int64_t start, int64_t length)
        // The buffer is only ever read.
        : MemStream(const_cast<unsigned char*>(buffer), start, length, nullptr) {}
    BaseStream* makeSubStream(int64_t start, bool, int64_t length, Object* dict) override {
        return makeWholeDataSubStream(start, length, dict);
    }
};

}  // namespace quillon
