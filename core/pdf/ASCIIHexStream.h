#pragma once
// The ASCIIHexDecode stage: two hexadecimal digits a byte, white space
// between them skipped, '>' the end of the data. A last digit without its
// pair counts as if a 0 followed it, whether '>' or the end of the input
// comes next. A character that is neither a digit nor white space counts as
// a 0 digit, as the rendering library reads it.

#include <memory>

#include "core/pdf/DecodeStream.h"

namespace quillon {

class ASCIIHexStream final : public DecodeStream {
  public:
    // Over str (one reference taken).
    explicit ASCIIHexStream(Stream* str);
    ~ASCIIHexStream() override;

    int getKind() const override { return streamASCIIHex; }
    Stream* copy(XRef* target) override;

  private:
    struct State;

    void start() override;
    int decodeMore(const unsigned char** data) override;
    void release() override;

    std::unique_ptr<State> state_;
};

}  // namespace quillon
