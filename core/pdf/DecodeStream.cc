/*
 * reset sets the byte budget from the length of the stream below, then calls start. fill pulls
 * pieces from decodeMore and trims them to what is left of the budget. getChar, lookChar and
 * readBlock hand bytes out of the window next_..end_.
 */
#include "core/pdf/DecodeStream.h"

#include <algorithm>
#include <cstring>

#include "core/pdf/DecodeLimits.h"

namespace quillon {

void DecodeStream::reset() {
    str_->reset();
    next_ = end_ = nullptr;
    left_ = streamDecodeBound(str_->getLength());
    ended_ = false;
    overBound_ = false;
    start();
}

void DecodeStream::close() {
    next_ = end_ = nullptr;
    ended_ = true;
    release();
    str_->close();
}

bool DecodeStream::fill() {
    // The window is cleared first, so every false return leaves next_ equal to end_.
    next_ = end_ = nullptr;
    if (ended_ || (left_ <= 0 && overBound_)) {
        ended_ = true;
        return false;
    }
    const unsigned char* data = nullptr;
    int length = decodeMore(&data);
    // decodeMore may call stopAtBound, which sets ended_.
    if (length <= 0 || ended_) {
        ended_ = true;
        return false;
    }
    // The budget was used up exactly by earlier pieces and the decoder still has data. For
    // example, 64 pieces of 16384 bytes fill 1 MiB, so the 65th piece marks the cut.
    if (left_ <= 0) {
        // Data beyond the bound is not handed out; that there was some is.
        stopAtBound();
        return false;
    }
    // With 1000 bytes left and a 16384-byte piece, only 1000 bytes are given and the next fill
    // ends the stream.
    if (length > left_) {
        length = static_cast<int>(left_);
        overBound_ = true;
    }
    left_ -= length;
    next_ = data;
    end_ = data + length;
    return true;
}

int DecodeStream::nextChar() {
    return fill() ? *next_++ : -1;
}

int DecodeStream::lookNextChar() {
    return fill() ? *next_ : -1;
}

int DecodeStream::Input::refill(Stream* from) {
    if (ended) return -1;
    from->readBlock(reinterpret_cast<char*>(bytes), kSize, &len);
    pos = 0;
    if (len <= 0) {
        len = 0;
        // ended keeps later calls from reading the stream below again.
        ended = true;
        return -1;
    }
    return bytes[pos++];
}

int DecodeStream::readBlock(char* buf, int count, int* outCount) {
    int n = 0;
    // A null buf copies nothing and reports 0.
    while (buf && n < count) {
        if (next_ == end_ && !fill()) break;
        const int take = static_cast<int>(std::min<int64_t>(count - n, end_ - next_));
        std::memcpy(buf + n, next_, static_cast<size_t>(take));
        next_ += take;
        n += take;
    }
    if (outCount) *outCount = n;
    return n;
}

}  // namespace quillon
