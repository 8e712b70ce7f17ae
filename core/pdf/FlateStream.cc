#include "core/pdf/FlateStream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "core/base/ScratchBuffer.h"
#include "core/pdf/DecodeLimits.h"

namespace quillon {

namespace {

constexpr int kInSize = 16384;
constexpr int kOutSize = 16384;

// The two header bytes, checked as the rendering library checks them: the
// deflate method, the header check and no preset dictionary. The window
// size they name is not looked at.
bool headerOk(int cmf, int flg) {
    return (cmf & 0x0f) == 0x08 && ((cmf << 8) + flg) % 31 == 0 && !(flg & 0x20);
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
// Each thread's decompressor, made on first use (a few kilobytes of tables).
thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> tDecompressor;

// The encoded bytes decodeAll reads whole where they do not lie in memory.
struct EncodedScratch;

}  // namespace

// What inflating needs while the stream is read: zlib's state and a block of
// input and of output each.
struct FlateStream::State {
    z_stream z{};
    bool zReady = false;
    // Set where the stored data lies in memory and zlib reads it in place.
    bool inPlace = false;
    bool inputEnded = false;
    bool ended = true;
    unsigned char in[kInSize];
    unsigned char out[kOutSize];

    ~State() {
        if (zReady) inflateEnd(&z);
    }
};

FlateStream::FlateStream(Stream* str, Object* decodeParms)
    : DecodeStream(str), decodeParms_(decodeParms) {}

FlateStream::~FlateStream() = default;

const StreamPredictor::Params& FlateStream::params() {
    if (!paramsRead_) {
        params_ = StreamPredictor::readParams(decodeParms_.get());
        paramsRead_ = true;
    }
    return params_;
}

Stream* FlateStream::copy(XRef* target) {
    Stream* in = str_->copy(target);
    return in ? new FlateStream(in, decodeParms_.get()) : nullptr;
}

void FlateStream::start() {
    // The input and output blocks are written before they are read: left
    // unset, starting a stream does not clear 32 kilobytes, which was most
    // of the cost of reading a short one.
    if (!state_) state_ = std::make_unique_for_overwrite<State>();
    State& s = *state_;
    s.ended = true;
    s.inputEnded = false;
    s.inPlace = false;
    rowTooLong_ = false;
    if (!predictor_ && StreamPredictor::predicts(params()))
        predictor_ = std::make_unique<StreamPredictor>(params());
    if (predictor_) {
        // The batch, the row above and a row gathered across reads are held at
        // once: together they stay within what the stream may decode to.
        if (predictor_->rowBytes() > boundLeft() / 3)
            rowTooLong_ = true;
        else
            predictor_->reset();
    }

    // The stored data is read where it lies when it does, else a block at a
    // time into the state's input.
    const unsigned char* data = nullptr;
    int64_t length = 0;
    if (str_->isBaseStream()) {
        auto* base = static_cast<BaseStream*>(str_.get());
        data = base->getStartPointer();
        length = base->getLength();
    }
    int cmf, flg;
    if (data && length <= UINT_MAX) {
        s.inPlace = true;
        cmf = length > 0 ? data[0] : -1;
        flg = length > 1 ? data[1] : -1;
    } else {
        cmf = str_->getChar();
        flg = str_->getChar();
    }
    if (cmf < 0 || flg < 0 || !headerOk(cmf, flg)) return;

    if (s.zReady) {
        if (inflateReset(&s.z) != Z_OK) return;
    } else {
        s.z = z_stream{};
        if (inflateInit2(&s.z, -MAX_WBITS) != Z_OK) return;
        s.zReady = true;
    }
    if (s.inPlace) {
        // zlib does not write to its input.
        s.z.next_in = const_cast<unsigned char*>(data + 2);
        s.z.avail_in = static_cast<uInt>(length - 2);
        s.inputEnded = true;
    } else {
        s.z.next_in = s.in;
        s.z.avail_in = 0;
    }
    s.ended = false;
}

void FlateStream::release() {
    state_.reset();
    if (predictor_) predictor_->release();
}

int FlateStream::pullRaw(const unsigned char** data) {
    if (!state_) return 0;
    State& s = *state_;
    int len = 0;
    while (!s.ended && len == 0) {
        if (s.z.avail_in == 0 && !s.inputEnded) {
            int n = 0;
            str_->readBlock(reinterpret_cast<char*>(s.in), kInSize, &n);
            if (n <= 0) s.inputEnded = true;
            s.z.next_in = s.in;
            s.z.avail_in = n > 0 ? static_cast<uInt>(n) : 0;
        }
        s.z.next_out = s.out;
        s.z.avail_out = kOutSize;
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        len = kOutSize - static_cast<int>(s.z.avail_out);
        // The end of the deflate data ends the stream; so does damage, after
        // what was decoded before it, and data that stops short of its last
        // block. Input is read before every call while there is any, so no
        // progress with none left, or none possible, is the end too.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            s.ended = true;
        else if (len == 0 && (rc == Z_BUF_ERROR || (s.inputEnded && s.z.avail_in == 0)))
            s.ended = true;
    }
    *data = s.out;
    return len;
}

int FlateStream::decodeMore(const unsigned char** data) {
    if (!predictor_) return pullRaw(data);
    if (rowTooLong_) {
        // Not one row fits under the bound: there is data past it, or none.
        const unsigned char* raw = nullptr;
        if (pullRaw(&raw) > 0) stopAtBound();
        return 0;
    }
    return predictor_->nextRows(*this, data);
}

int64_t FlateStream::inflateWhole(const unsigned char* data, size_t length, const DecodeRoom& room,
                                  int64_t bound) {
    if (!data || length < 2 || bound < 0 || !headerOk(data[0], data[1])) return -1;
    if (!tDecompressor) tDecompressor.reset(libdeflate_alloc_decompressor());
    if (!tDecompressor) return -1;
    const auto limit = static_cast<uint64_t>(bound);
    // Flate data rarely inflates to more than eight times its size; a guess
    // too small costs a try more, four times as large.
    uint64_t want = std::min<uint64_t>(std::max<uint64_t>(uint64_t{length} * 8, 65536), limit);
    for (;;) {
        size_t capacity = 0;
        unsigned char* out = room(static_cast<size_t>(std::max<uint64_t>(want, 1)), &capacity);
        if (!out) return -1;
        const uint64_t usable = std::min<uint64_t>(capacity, limit);
        size_t used = 0;
        size_t got = 0;
        const libdeflate_result rc =
            libdeflate_deflate_decompress_ex(tDecompressor.get(), data + 2, length - 2, out,
                                             static_cast<size_t>(usable), &used, &got);
        if (rc == LIBDEFLATE_INSUFFICIENT_SPACE && usable < limit) {
            want = std::min(usable * 4, limit);
            continue;
        }
        if (rc != LIBDEFLATE_SUCCESS) return -1;
        // The checksum follows the deflate data, most significant byte
        // first. Data that decodes but does not match it (damaged in a way
        // the block reading treats apart, or written with a wrong checksum)
        // is read through the stage.
        const size_t at = 2 + used;
        if (length - at < 4) return -1;
        const uint32_t stored = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                                (uint32_t{data[at + 2]} << 8) | uint32_t{data[at + 3]};
        if (libdeflate_adler32(1, out, got) != stored) return -1;
        return static_cast<int64_t>(got);
    }
}

int64_t FlateStream::decodeAll(const DecodeRoom& room, int64_t limit) {
    if (StreamPredictor::predicts(params())) return -1;
    const int64_t bound = std::min(limit, streamDecodeBound(str_->getLength()));

    // The bytes below the stage: where they lie in memory, read in place;
    // else (decrypted, or decoded by another stage) read whole into a buffer
    // the thread keeps for the next stream.
    str_->reset();
    if (str_->isBaseStream()) {
        if (const unsigned char* data = static_cast<BaseStream*>(str_.get())->getStartPointer())
            return inflateWhole(data, static_cast<size_t>(str_->getLength()), room, bound);
    }
    ScratchLease<EncodedScratch> lease;
    ScratchBuffer& encoded = *lease;
    // Encoded data longer than the decoded data may be is not worth the try.
    const int64_t length = encoded.fill(
        [this](char* into, int count) {
            int got = 0;
            str_->readBlock(into, count, &got);
            return got;
        },
        bound);
    if (length < 0) return -1;
    return inflateWhole(encoded.bytes, static_cast<size_t>(length), room, bound);
}

}  // namespace quillon
