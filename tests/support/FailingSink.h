#pragma once
// A memory sink that stores the first `budget` bytes handed to it and then
// fails every further piece that does not fit, like a disk that fills up
// part way through a write.

#include <cstdint>

#include "core/pdf/edit/CMemWriter.h"

namespace quillon::test {

class FailingSink : public CMemWriter {
  public:
    explicit FailingSink(int64_t budget) : budget_(budget) {}

  protected:
    bool rawWrite(const void* data, int count) override;

  private:
    int64_t budget_;
};

}  // namespace quillon::test
