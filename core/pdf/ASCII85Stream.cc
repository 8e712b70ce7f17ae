/*
 * Decodes ASCII85 data for the stream chain. start makes or resets the per-read state; each
 * decodeMore fills the State's 4096-byte buffer with whole groups and hands it out until the end
 * marker or the end of the input; release frees the state. The buffer is reused, so its bytes
 * change at the next call.
 */
#include "core/pdf/ASCII85Stream.h"

#include <cstdint>

#include "core/pdf/Lexer.h"

namespace quillon {

namespace {

constexpr int kOutSize = 4096;

}  // namespace

struct ASCII85Stream::State {
    Input input;
    bool ended = false;
    unsigned char out[kOutSize];
};

ASCII85Stream::ASCII85Stream(Stream* str) : DecodeStream(str) {}

ASCII85Stream::~ASCII85Stream() = default;

Stream* ASCII85Stream::copy(XRef* target) {
    Stream* in = str_->copy(target);
    return in ? new ASCII85Stream(in) : nullptr;
}

void ASCII85Stream::start() {
    if (!state_) state_ = std::make_unique<State>();
    state_->input.reset();
    state_->ended = false;
}

void ASCII85Stream::release() {
    state_.reset();
}

int ASCII85Stream::decodeMore(const unsigned char** data) {
    if (!state_) return 0;
    State& s = *state_;
    Stream* in = str_.get();
    const auto nextChar = [&] {
        int c;
        do c = s.input.next(in);
        while (Lexer::isSpace(c));
        return c;
    };
    int n = 0;
    // The loop stops while fewer than four bytes of room remain, so a group is never split across
    // calls.
    while (n + 4 <= kOutSize && !s.ended) {
        int c[5];
        c[0] = nextChar();
        if (c[0] == '~' || c[0] < 0) {
            s.ended = true;
            break;
        }
        if (c[0] == 'z') {
            for (int k = 0; k < 4; ++k) s.out[n++] = 0;
            continue;
        }
        int count = 1;
        while (count < 5) {
            c[count] = nextChar();
            if (c[count] == '~' || c[count] < 0) break;
            ++count;
        }
        if (count < 5) {
            s.ended = true;
            // A short last group is padded with 'u', the highest digit; three characters give two
            // bytes.
            for (int k = count; k < 5; ++k) c[k] = 'u';
        }
        uint64_t t = 0;
        // The first byte is bits 24 to 31 of t; higher bits from out-of-range characters are cut
        // off by the byte casts.
        for (int k = 0; k < 5; ++k) t = t * 85 + static_cast<uint64_t>(int64_t{c[k]} - 0x21);
        for (int k = 0; k < count - 1; ++k)
            s.out[n++] = static_cast<unsigned char>(t >> (24 - 8 * k));
    }
    *data = s.out;
    return n;
}

}  // namespace quillon
