/*
 * Decodes LZW-coded bytes. nextCode gathers codes bit by bit from blocks of the underlying stream.
 * nextSequence turns each code into its bytes and grows the table as it goes. pullRaw gathers
 * those sequences into one batch, which decodeMore hands on as it is or through the predictor the
 * DecodeParms ask for. start resets the decoder and reads the parameters only on its first call;
 * after release frees the state, pullRaw yields nothing until start runs again.
 */
#include "core/pdf/LZWStream.h"

#include <cstdint>
#include <cstring>

namespace quillon {

namespace {

constexpr int kTableSize = 4097;
constexpr int kInSize = 4096;
// The output a piece is decoded into: at least this much, with room for one
// more sequence.
constexpr int kOutSize = 16384;

}  // namespace

struct LZWStream::State {
    // An entry's bytes are those of entry head followed by tail, and length counts them all, so a
    // code is unrolled back to front without recursion.
    struct Entry {
        int length;
        int head;
        unsigned char tail;
    };
    Entry table[kTableSize];
    unsigned char seq[kTableSize];
    int seqLength = 0;
    int nextCode = 258;
    int nextBits = 9;
    int prevCode = 0;
    // The first byte of the latest sequence: it becomes the tail of the next entry.
    int newChar = 0;
    bool first = true;
    bool ended = false;
    // Only the low inputBits bits are unread; at most 19 are held (11 plus 8), and the bits above
    // them are already used.
    uint32_t inputBuf = 0;
    int inputBits = 0;
    int inPos = 0;
    int inLen = 0;
    bool inputEnded = false;
    unsigned char in[kInSize];
    unsigned char out[kOutSize + kTableSize];
};

LZWStream::LZWStream(Stream* str, Object* decodeParms)
    : DecodeStream(str), decodeParms_(decodeParms) {}

LZWStream::~LZWStream() = default;

Stream* LZWStream::copy(XRef* target) {
    Stream* in = str_->copy(target);
    // The copy shares the DecodeParms object and starts with no decoded state.
    return in ? new LZWStream(in, decodeParms_.get()) : nullptr;
}

void LZWStream::start() {
    if (!paramsRead_) {
        paramsRead_ = true;
        Object* p = decodeParms_.get();
        if (p && p->isDict()) {
            Object* early = p->dictGet("EarlyChange");
            // An EarlyChange that is not an integer keeps the default of 1.
            if (early->isInt()) early_ = early->getInt();
        }
        const StreamPredictor::Params params = StreamPredictor::readParams(p);
        if (StreamPredictor::predicts(params))
            predictor_ = std::make_unique<StreamPredictor>(params);
    }
    // The state is kept across restarts and is only rebuilt after release.
    if (!state_) state_ = std::make_unique<State>();
    State& s = *state_;
    s.ended = false;
    s.inputBits = 0;
    s.inputBuf = 0;
    s.inPos = s.inLen = 0;
    s.inputEnded = false;
    clearTable();
    rowTooLong_ = false;
    if (predictor_) {
        // The batch, the row above and a row gathered across reads are held at
        // once: together they stay within what the stream may decode to.
        if (predictor_->rowBytes() > boundLeft() / 3)
            rowTooLong_ = true;
        else
            predictor_->reset();
    }
}

void LZWStream::release() {
    state_.reset();
    if (predictor_) predictor_->release();
}

void LZWStream::clearTable() {
    State& s = *state_;
    s.nextCode = 258;
    s.nextBits = 9;
    s.seqLength = 0;
    s.first = true;
    s.newChar = 0;
}

int LZWStream::nextCode() {
    State& s = *state_;
    while (s.inputBits < s.nextBits) {
        if (s.inPos == s.inLen) {
            if (s.inputEnded) return -1;
            int n = 0;
            str_->readBlock(reinterpret_cast<char*>(s.in), kInSize, &n);
            // A failed or empty read marks the input over, so later calls return -1 at once.
            if (n <= 0) {
                s.inputEnded = true;
                return -1;
            }
            s.inPos = 0;
            s.inLen = n;
        }
        s.inputBuf = (s.inputBuf << 8) | s.in[s.inPos++];
        s.inputBits += 8;
    }
    // For example, with 9-bit codes and 12 bits held, the code is bits 11 to 3 of inputBuf, and 3
    // bits stay for the next code.
    const int code =
        static_cast<int>((s.inputBuf >> (s.inputBits - s.nextBits)) & ((1u << s.nextBits) - 1));
    s.inputBits -= s.nextBits;
    return code;
}

bool LZWStream::nextSequence() {
    State& s = *state_;
    if (s.ended) return false;
    int code;
    for (;;) {
        code = nextCode();
        if (code < 0 || code == 257) {
            s.ended = true;
            return false;
        }
        // Clear codes in a row are skipped. The code after a clear is read at 9 bits and adds no
        // entry, because first is set again.
        if (code != 256) break;
        clearTable();
    }
    // The length of the entry this code will add: the previous sequence plus one byte, taken
    // before seq is overwritten.
    const int nextLength = s.seqLength + 1;
    if (code < 256) {
        s.seq[0] = static_cast<unsigned char>(code);
        s.seqLength = 1;
    } else if (code < s.nextCode) {
        s.seqLength = s.table[code].length;
        int j = code;
        // Walks the heads back from the tail; after length-1 steps, j is a literal byte code.
        for (int i = s.seqLength - 1; i > 0; --i) {
            s.seq[i] = s.table[j].tail;
            j = s.table[j].head;
        }
        s.seq[0] = static_cast<unsigned char>(j);
    } else if (code == s.nextCode && s.seqLength < kTableSize) {
        // The entry about to be made: the sequence before and its own
        // first byte.
        s.seq[s.seqLength] = static_cast<unsigned char>(s.newChar);
        ++s.seqLength;
    } else {
        s.ended = true;
        return false;
    }
    s.newChar = s.seq[0];
    if (s.first) {
        s.first = false;
    } else {
        if (s.nextCode < kTableSize) {
            // The previous code's bytes plus this sequence's first byte. Once the table is full,
            // nothing is added and the table is kept as it is.
            s.table[s.nextCode] = {nextLength, s.prevCode, static_cast<unsigned char>(s.newChar)};
            ++s.nextCode;
        }
        // With EarlyChange 1, the width becomes 10 bits when nextCode reaches 511; with
        // EarlyChange 0, it changes at 512.
        if (s.nextCode + early_ == 512)
            s.nextBits = 10;
        else if (s.nextCode + early_ == 1024)
            s.nextBits = 11;
        else if (s.nextCode + early_ == 2048)
            s.nextBits = 12;
    }
    s.prevCode = code;
    return true;
}

int LZWStream::pullRaw(const unsigned char** data) {
    if (!state_) return 0;
    State& s = *state_;
    int n = 0;
    // A batch ends past kOutSize by at most one sequence: for example, 16,383 bytes plus a
    // 4,097-byte sequence make 20,480, the size of out.
    while (n < kOutSize && nextSequence()) {
        std::memcpy(s.out + n, s.seq, static_cast<size_t>(s.seqLength));
        n += s.seqLength;
    }
    *data = s.out;
    return n;
}

int LZWStream::decodeMore(const unsigned char** data) {
    if (!predictor_) return pullRaw(data);
    // When the row is too large for the bound, one raw batch is decoded and stopAtBound is called
    // only if that batch held bytes; no data is returned.
    if (rowTooLong_) {
        const unsigned char* raw = nullptr;
        if (pullRaw(&raw) > 0) stopAtBound();
        return 0;
    }
    return predictor_->nextRows(*this, data);
}

}  // namespace quillon
