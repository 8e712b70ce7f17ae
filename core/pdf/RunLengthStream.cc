/*
 * Decodes PDF RunLengthDecode data one piece at a time for the DecodeStream base. start makes or
 * resets the per-stream State and must come before decodeMore. Each decodeMore call fills State's
 * output buffer with whole runs and hands it out. The ended flag keeps later calls from reading
 * past the end marker or the end of the input. release frees the state until the next start.
 */
#include "core/pdf/RunLengthStream.h"

#include <cstring>

namespace quillon {

namespace {

// A run gives at most 128 bytes; a piece holds whole runs.
constexpr int kRun = 128;
constexpr int kOutSize = 4096;

}  // namespace

struct RunLengthStream::State {
    Input input;
    bool ended = false;
    unsigned char out[kOutSize];
};

RunLengthStream::RunLengthStream(Stream* str) : DecodeStream(str) {}

RunLengthStream::~RunLengthStream() = default;

Stream* RunLengthStream::copy(XRef* target) {
    Stream* in = str_->copy(target);
    return in ? new RunLengthStream(in) : nullptr;
}

void RunLengthStream::start() {
    if (!state_) state_ = std::make_unique<State>();
    state_->input.reset();
    state_->ended = false;
}

void RunLengthStream::release() {
    state_.reset();
}

int RunLengthStream::decodeMore(const unsigned char** data) {
    // Without start, or after release, there is no state and the result is 0 bytes.
    if (!state_) return 0;
    State& s = *state_;
    Stream* in = str_.get();
    int n = 0;
    // A run never straddles two pieces: a new run begins only while 128 bytes are still free, so a
    // piece ends with 3969 to 4096 bytes unless the data ends.
    while (n + kRun <= kOutSize && !s.ended) {
        const int length = s.input.next(in);
        if (length < 0 || length == 128) {
            s.ended = true;
            break;
        }
        if (length < 128) {
            // The count is inclusive: length 0 copies 1 byte and length 127 copies 128.
            for (int k = 0; k <= length; ++k) {
                const int c = s.input.next(in);
                if (c < 0) {
                    s.ended = true;
                    break;
                }
                s.out[n++] = static_cast<unsigned char>(c);
            }
        } else {
            const int c = s.input.next(in);
            if (c < 0) {
                s.ended = true;
                break;
            }
            // Example: length 129 repeats the byte 128 times, and length 255 repeats it twice.
            std::memset(s.out + n, c, static_cast<size_t>(257 - length));
            n += 257 - length;
        }
    }
    *data = s.out;
    return n;
}

}  // namespace quillon
