/*
 * Decodes ASCIIHex data for the stream chain. start makes or resets the state, decodeMore fills
 * the State's 4096-byte buffer with one byte for every two digits until '>' or the end of the
 * input, and release frees the state. The buffer is reused by the next call.
 */
#include "core/pdf/ASCIIHexStream.h"

namespace quillon {

namespace {

constexpr int kOutSize = 4096;

// White space as the C library's isspace() has it in the C locale.
bool isHexSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A digit's value; 0 for anything else.
int digitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

// ended stops an end found in one call from being read past in the next.
struct ASCIIHexStream::State {
    Input input;
    bool ended = false;
    unsigned char out[kOutSize];
};

ASCIIHexStream::ASCIIHexStream(Stream* str) : DecodeStream(str) {}

ASCIIHexStream::~ASCIIHexStream() = default;

Stream* ASCIIHexStream::copy(XRef* target) {
    Stream* in = str_->copy(target);
    return in ? new ASCIIHexStream(in) : nullptr;
}

void ASCIIHexStream::start() {
    if (!state_) state_ = std::make_unique<State>();
    state_->input.reset();
    state_->ended = false;
}

void ASCIIHexStream::release() {
    state_.reset();
}

int ASCIIHexStream::decodeMore(const unsigned char** data) {
    if (!state_) return 0;
    State& s = *state_;
    Stream* in = str_.get();
    int n = 0;
    while (n < kOutSize && !s.ended) {
        int high;
        do high = s.input.next(in);
        while (isHexSpace(high));
        // An end before the first digit of a pair ends the data without another byte.
        if (high == '>' || high < 0) {
            s.ended = true;
            break;
        }
        int low;
        do low = s.input.next(in);
        while (isHexSpace(low));
        // digitValue gives 0 for '>' and for the end value, so a lone "A" yields 0xA0.
        if (low == '>' || low < 0) s.ended = true;
        s.out[n++] = static_cast<unsigned char>((digitValue(high) << 4) | digitValue(low));
    }
    *data = s.out;
    return n;
}

}  // namespace quillon
