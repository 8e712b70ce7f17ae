#pragma once
// The ASCII85Decode stage: five characters from '!' to 'u' a group of four
// bytes, 'z' a group of four zeros, white space skipped, '~' (of "~>") the
// end of the data. A last group of two to four characters gives one byte
// fewer than it has characters, as if it were padded with 'u'; one of a
// single character gives none. Characters outside the alphabet are taken as
// the rendering library takes them: as their distance from '!', the group's
// value wrapping.

#include <memory>

#include "core/pdf/DecodeStream.h"

namespace quillon {

class ASCII85Stream final : public DecodeStream {
  public:
    // Over str (one reference taken).
    explicit ASCII85Stream(Stream* str);
    ~ASCII85Stream() override;

    int getKind() const override { return streamASCII85; }
    Stream* copy(XRef* target) override;

  private:
    struct State;

    void start() override;
    int decodeMore(const unsigned char** data) override;
    void release() override;

    std::unique_ptr<State> state_;
};

}  // namespace quillon
