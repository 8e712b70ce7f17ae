#pragma once
// A window on a document's own bytes (its first bytes up to a revision's
// end, or all of them) for reading its cross-reference data again: like the
// document's stream, it reads a window of its own made without a length up
// to its end. The buffer is the document's, which outlives the window.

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
