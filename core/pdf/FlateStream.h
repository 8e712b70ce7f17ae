#pragma once
// The FlateDecode stage: zlib data inflated by zlib, a block at a time, with
// the predictor of its DecodeParms undone (StreamPredictor.h). Object
// streams, cross-reference streams, page contents and embedded fonts are
// nearly all Flate data.
//
// The two header bytes are checked (deflate method, header check, no preset
// dictionary; the window size is not looked at), the rest is inflated as raw
// deflate data, and the checksum after it is not checked: data that only
// fails its checksum still reads whole. Data cut short reads up to where it
// stops. Damaged data (a code or block that cannot be) reads up to the
// damage and then ends: what came before it is sound, what zlib would have to
// guess after it is not handed out.
//
// A reader that wants all of a plain stream at once (an object stream) has
// it inflated whole by libdeflate (decodeAll), twice as fast again, where the
// data is whole and its checksum holds; any other data is read block by
// block as above and gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/pdf/DecodeStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/StreamPredictor.h"

namespace quillon {

class FlateStream final : public DecodeStream, private StreamPredictor::RawSource {
  public:
    // Over str (one reference taken), with the stage's DecodeParms (may be
    // null; read when the stream is first read).
    FlateStream(Stream* str, Object* decodeParms);
    ~FlateStream() override;

    int getKind() const override { return streamFlate; }
    Stream* copy(XRef* target) override;
    // A stage without a predictor is inflated whole where its data and
    // checksum are whole (inflateWhole); -1 otherwise.
    int64_t decodeAll(const DecodeRoom& room, int64_t limit) override;

    // The zlib data in data (header, deflate data, checksum) inflated at once
    // into room: the number of bytes, at most bound. -1 unless the header
    // passes the checks the stage makes, the deflate data ends within bound
    // bytes and the checksum after it holds: such data is left to the stage,
    // read as usual.
    static int64_t inflateWhole(const unsigned char* data, size_t length, const DecodeRoom& room,
                                int64_t bound);

  private:
    struct State;

    void start() override;
    int decodeMore(const unsigned char** data) override;
    void release() override;
    // The inflated bytes, before any predictor.
    int pullRaw(const unsigned char** data) override;
    const StreamPredictor::Params& params();

    Retained<Object> decodeParms_;
    StreamPredictor::Params params_;
    bool paramsRead_ = false;
    // Made on the first reset, gone at close.
    std::unique_ptr<State> state_;
    std::unique_ptr<StreamPredictor> predictor_;
    // A predictor row the bound does not leave room for.
    bool rowTooLong_ = false;
};

}  // namespace quillon
