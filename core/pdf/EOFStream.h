#pragma once
// A stream that is empty from the start: what a stream whose filters cannot
// be applied reads as.

#include "core/pdf/Stream.h"

namespace quillon {

class EOFStream : public FilterStream {
  public:
    explicit EOFStream(Stream* str) : FilterStream(str) {}
    int getKind() const override { return streamMemory; }
    void reset() override {}
    int getChar() override { return -1; }
    int lookChar() override { return -1; }
    Stream* copy(XRef* target) override;
};

}  // namespace quillon
