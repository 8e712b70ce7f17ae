#pragma once
// The LZWDecode stage: codes of 9 to 12 bits, most significant bit first, a
// table of at most 4,097 entries; 256 clears the table, 257 ends the data.
// EarlyChange (1 unless its DecodeParms give another integer) widens the
// codes one code early, and the predictor of the DecodeParms is undone as
// for Flate data (StreamPredictor.h).
//
// As the rendering library reads LZW data: a full table is kept, not
// cleared, until the data clears it; a code beyond the next table entry
// ends the data, as does the end of the input in the middle of a code.

#include <memory>

#include "core/pdf/DecodeStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/StreamPredictor.h"

namespace quillon {

class LZWStream final : public DecodeStream, private StreamPredictor::RawSource {
  public:
    // Over str (one reference taken), with the stage's DecodeParms (may be
    // null; read when the stream is first read).
    LZWStream(Stream* str, Object* decodeParms);
    ~LZWStream() override;

    int getKind() const override { return streamLZW; }
    Stream* copy(XRef* target) override;

  private:
    struct State;

    void start() override;
    int decodeMore(const unsigned char** data) override;
    void release() override;
    // The decoded bytes, before any predictor.
    int pullRaw(const unsigned char** data) override;
    // The next code; -1 at the end of the input.
    int nextCode();
    // Decodes the next code into the state's sequence; false at the end.
    bool nextSequence();
    void clearTable();

    Retained<Object> decodeParms_;
    std::unique_ptr<State> state_;
    std::unique_ptr<StreamPredictor> predictor_;
    int early_ = 1;
    bool paramsRead_ = false;
    bool rowTooLong_ = false;
};

}  // namespace quillon
