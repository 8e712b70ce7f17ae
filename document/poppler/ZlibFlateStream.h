#pragma once
// The Flate stage of a decoder chain, inflated by zlib. The library's own
// Flate decoder works a code at a time through its bit reader; zlib's is
// several times faster, and object streams, page contents and embedded fonts
// are nearly all Flate data. The stage behaves as the library's: the same
// header checks, no checksum check, the data decoded up to a missing part and
// then the end. Where zlib finds the data damaged, the library's decoder reads
// on past the damage (it decodes what it can, often bytes of no use, but a
// page may still draw from them): so from there the stage hands over to the
// library's decoder, read afresh and past what was already delivered.
//
// Cross-reference streams and many images carry a PNG predictor; the stage
// undoes it too, a row at a time over the inflated bytes, with the library's
// reading of the parameters and its ways with a short last row and an unknown
// row type. The predictor works on the inflated bytes whoever inflated them,
// so a hand-over after damage leaves it as it is. Other predictors, and
// parameters the library refuses, stay with the library's decoder.
//
// A reader that wants all of a stream at once (an object stream) can have it
// inflated whole by libdeflate, about twice as fast again, where the data is
// whole and its checksum holds; anything else is read through the stage as
// above and decodes as before.

// clang-format off
#include <Object.h>
#include <Stream.h>
// clang-format on

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pdf/Stream.h"

namespace quillon {

class ZlibFlateStream final : public ::Stream {
  public:
    // The Flate stage for a stream dictionary, from its DecodeParms: this
    // stage where it decodes as the library's decoder would, else the
    // library's. Takes over input, as the library's filters do.
    static ::Stream* make(::Stream* input, ::Dict* dict);
    // True where make would give this stage without a predictor: a plain
    // Flate stage for DecodeParms `predictor` (read as make reads it).
    static bool inflatesOnly(int predictor) { return predictor == 1; }

    // The zlib stream in data (header, deflate data, checksum) inflated at
    // once into room: the number of bytes, at most bound. -1 unless the
    // header passes the checks the stage makes, the deflate data ends within
    // bound bytes and the checksum after it holds: such data is left to the
    // stage, read as usual.
    static int64_t inflateWhole(const unsigned char* data, size_t length,
                                const quillon::DecodeRoom& room, int64_t bound);

    // Takes over str, as the library's filters do. Inflates only.
    explicit ZlibFlateStream(::Stream* str);
    ~ZlibFlateStream() override;
    ZlibFlateStream(const ZlibFlateStream&) = delete;
    ZlibFlateStream& operator=(const ZlibFlateStream&) = delete;

    ::StreamKind getKind() const override { return strFlate; }
    void reset() override { start(false); }
    void unfilteredReset() override { start(true); }
    int getChar() override;
    int lookChar() override;
    int getRawChar() override;
    void getRawChars(int nChars, int* buffer) override;
    GooString* getPSFilter(int psLevel, const char* indent) override;
    bool isBinary(bool last = true) const override;

    // As every stage of the library's passes these to the stage below.
    void close() override { str_->close(); }
    Goffset getPos() override { return str_->getPos(); }
    // A decoded stream cannot be positioned.
    void setPos(Goffset, int) override {}
    ::BaseStream* getBaseStream() override { return str_->getBaseStream(); }
    ::Stream* getUndecodedStream() override { return str_->getUndecodedStream(); }
    ::Dict* getDict() override { return str_->getDict(); }
    ::Object* getDictObject() override { return str_->getDictObject(); }
    ::Stream* getNextStream() const override { return str_; }
    int getUnfilteredChar() override { return str_->getUnfilteredChar(); }

  private:
    // The rows of PNG-predicted data: the bytes of one pixel (how far back
    // the predictor looks) and the bytes of a row.
    struct RowLayout {
        int pixelBytes = 0;
        int length = 0;
    };
    // The rows the library's predictor makes of DecodeParms; of no length
    // where it refuses them, or where a row is too long to hold here.
    static RowLayout rowLayout(int columns, int colors, int bitsPerComponent);
    ZlibFlateStream(::Stream* str, RowLayout layout);

    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;

    // Reads the two header bytes and starts inflating after them.
    void start(bool unfiltered);
    // Inflates the next block of output; false at the end of the data.
    bool fill();
    // After damaged data: the library's decoder over a copy of the input,
    // past the bytes zlib delivered.
    bool fillFromLibrary();
    int rawChars(int nChars, unsigned char* buffer);
    // Reads the next row and undoes its predictor; false at the end.
    bool nextRow();

    // Longer rows are left to the library, which holds them itself.
    static constexpr int kMaxRow = 1 << 20;

    static constexpr int kInSize = 16384;
    static constexpr int kOutSize = 16384;

    ::Stream* str_;
    std::unique_ptr<::Stream> library_;
    // Where zlib found damage: the bytes it had delivered up to there.
    uLong handOverAt_ = 0;
    bool handOver_ = false;
    z_stream z_{};
    bool zReady_ = false;
    bool ended_ = true;
    bool inputEnded_ = false;
    int pos_ = 0;
    int len_ = 0;
    // With a predictor: the row being read out and the one before it, each
    // after a pixel of zeros that stands left of the first.
    RowLayout layout_;
    std::vector<unsigned char> row_;
    std::vector<unsigned char> above_;
    int rowPos_ = 0;
    unsigned char in_[kInSize];
    unsigned char out_[kOutSize];
};

}  // namespace quillon
