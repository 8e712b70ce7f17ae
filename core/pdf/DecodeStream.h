#pragma once
// What the decoders of the file layer share (Flate, LZW, ASCIIHex, ASCII85,
// run length): a stage over the stream below it that decodes a piece at a
// time into a buffer of its own and hands the bytes out from there, so a
// reader pays a call into the decoder a piece, not a byte.
//
// Every reading is held to the bound on what one stream may decode to
// (DecodeLimits.h), measured against the stored data below every stage, so
// that a stack of decoders is bounded as a whole. Data past the bound reads
// as the end, and overBound() tells the reader it was cut there.
//
// A stage reads nothing before its first reset, nor after close() until the
// next reset; close() lets go of the decoder's state (tables and buffers of
// tens of kilobytes), which a document of many pages would otherwise keep
// for every stream it read.

#include <cstdint>

#include "core/pdf/Stream.h"

namespace quillon {

class DecodeStream : public FilterStream {
  public:
    // Takes one reference on str.
    explicit DecodeStream(Stream* str) : FilterStream(str) {}

    void reset() final;
    void close() final;
    int getChar() final { return next_ < end_ ? *next_++ : nextChar(); }
    int lookChar() final { return next_ < end_ ? *next_ : lookNextChar(); }
    int readBlock(char* buf, int count, int* outCount = nullptr) final;
    bool overBound() const final { return overBound_; }

  protected:
    // Readies the decoder for the data from its start; the stream below was
    // reset already.
    virtual void start() = 0;
    // The next piece of decoded data: its length, and *data where it lies
    // (valid until the next call); 0 at the end of the data.
    virtual int decodeMore(const unsigned char** data) = 0;
    // Lets go of what reading needed, until the next start.
    virtual void release() = 0;

    // The stream below read a block at a time, for decoders that take their
    // input a byte at a time.
    struct Input {
        static constexpr int kSize = 4096;
        unsigned char bytes[kSize];
        int pos = 0;
        int len = 0;
        bool ended = false;

        void reset() {
            pos = len = 0;
            ended = false;
        }
        // The next byte of from; -1 at its end.
        int next(Stream* from) { return pos < len ? bytes[pos++] : refill(from); }
        int refill(Stream* from);
    };

    // What this reading may still give under the bound.
    int64_t boundLeft() const { return left_; }
    // Called by a decoder that cannot give even its first piece within the
    // bound (a predictor row longer than the bound) when the data has more to
    // give: the stream reads as ended, cut at the bound.
    void stopAtBound() {
        overBound_ = true;
        ended_ = true;
    }

  private:
    // Takes the next piece, cut at the bound; false at the end.
    bool fill();
    int nextChar();
    int lookNextChar();

    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
    int64_t left_ = 0;
    bool ended_ = true;
    bool overBound_ = false;
};

}  // namespace quillon
