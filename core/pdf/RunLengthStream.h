#pragma once
// The RunLengthDecode stage: a length byte n, then n + 1 bytes to copy
// (n < 128) or one byte to repeat 257 - n times (n > 128); 128 ends the data.
// A run cut short by the end of the input gives the bytes it has and ends
// the data.

#include <memory>

#include "core/pdf/DecodeStream.h"

namespace quillon {

class RunLengthStream final : public DecodeStream {
  public:
    // Over str (one reference taken).
    explicit RunLengthStream(Stream* str);
    ~RunLengthStream() override;

    int getKind() const override { return streamRunLength; }
    Stream* copy(XRef* target) override;

  private:
    struct State;

    void start() override;
    int decodeMore(const unsigned char** data) override;
    void release() override;

    std::unique_ptr<State> state_;
};

}  // namespace quillon
