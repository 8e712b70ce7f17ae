#include "document/poppler/ZlibFlateStream.h"

#include <algorithm>
#include <cstring>

// clang-format off
#include <Dict.h>
// clang-format on

namespace quillon {

ZlibFlateStream::ZlibFlateStream(::Stream* str) : str_(str) {}

ZlibFlateStream::~ZlibFlateStream() {
    if (zReady_) inflateEnd(&z_);
    delete str_;
}

void ZlibFlateStream::start(bool unfiltered) {
    if (unfiltered)
        str_->unfilteredReset();
    else
        str_->reset();
    ended_ = true;
    inputEnded_ = false;
    handOver_ = false;
    library_.reset();
    pos_ = len_ = 0;

    // The zlib header is checked here, as strictly as the library checks it
    // and no more (the window size it names is not looked at), and the rest
    // is inflated as raw data: the checksum at the end is not checked.
    const int cmf = str_->getChar();
    const int flg = str_->getChar();
    if (cmf == EOF || flg == EOF) return;
    if ((cmf & 0x0f) != 0x08 || ((cmf << 8) + flg) % 31 != 0 || (flg & 0x20)) return;

    if (zReady_) {
        if (inflateReset(&z_) != Z_OK) return;
    } else {
        z_ = z_stream{};
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) return;
        zReady_ = true;
    }
    z_.avail_in = 0;
    ended_ = false;
}

bool ZlibFlateStream::fill() {
    pos_ = len_ = 0;
    if (handOver_) return fillFromLibrary();
    while (!ended_ && len_ == 0) {
        if (z_.avail_in == 0 && !inputEnded_) {
            const int n = str_->doGetChars(kInSize, in_);
            if (n <= 0) inputEnded_ = true;
            z_.next_in = in_;
            z_.avail_in = n > 0 ? static_cast<uInt>(n) : 0;
        }
        z_.next_out = out_;
        z_.avail_out = kOutSize;
        const int rc = inflate(&z_, Z_NO_FLUSH);
        len_ = kOutSize - static_cast<int>(z_.avail_out);
        // Damaged data ends the stream after what was decoded before it; so
        // does data that stops short of its last block. Input is read before
        // every call while there is any, so no progress with none left, or
        // none possible, is the end too.
        if (rc == Z_STREAM_END) {
            ended_ = true;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            ended_ = true;
            handOver_ = rc == Z_DATA_ERROR;
            handOverAt_ = z_.total_out;
            if (len_ == 0 && handOver_) return fillFromLibrary();
        } else if (len_ == 0 && (rc == Z_BUF_ERROR || (inputEnded_ && z_.avail_in == 0)))
            ended_ = true;
    }
    return len_ > 0;
}

bool ZlibFlateStream::fillFromLibrary() {
    if (!library_) {
        // Only a stage read straight from its input can read it afresh.
        ::BaseStream* base = str_->getBaseStream();
        ::BaseStream* copy = base == str_ ? base->copy() : nullptr;
        if (!copy) {
            handOver_ = false;
            return false;
        }
        ::Object dict(new ::Dict(static_cast<::XRef*>(nullptr)));
        dict.dictAdd("Filter", ::Object(::objName, "FlateDecode"));
        library_.reset(copy->addFilters(dict.getDict()));
        library_->reset();
        for (uLong skipped = 0; skipped < handOverAt_;) {
            const int n = library_->doGetChars(
                static_cast<int>(std::min<uLong>(handOverAt_ - skipped, kOutSize)), out_);
            if (n <= 0) break;
            skipped += static_cast<uLong>(n);
        }
    }
    len_ = std::max(library_->doGetChars(kOutSize, out_), 0);
    return len_ > 0;
}

int ZlibFlateStream::getRawChar() {
    if (pos_ == len_ && !fill()) return EOF;
    return out_[pos_++];
}

int ZlibFlateStream::rawChars(int nChars, unsigned char* buffer) {
    int n = 0;
    while (n < nChars) {
        if (pos_ == len_ && !fill()) break;
        const int take = std::min(nChars - n, len_ - pos_);
        std::memcpy(buffer + n, out_ + pos_, static_cast<size_t>(take));
        pos_ += take;
        n += take;
    }
    return n;
}

void ZlibFlateStream::getRawChars(int nChars, int* buffer) {
    for (int i = 0; i < nChars; ++i) buffer[i] = getRawChar();
}

int ZlibFlateStream::getChar() {
    return getRawChar();
}

int ZlibFlateStream::lookChar() {
    if (pos_ == len_ && !fill()) return EOF;
    return out_[pos_];
}

int ZlibFlateStream::getChars(int nChars, unsigned char* buffer) {
    return rawChars(nChars, buffer);
}

GooString* ZlibFlateStream::getPSFilter(int, const char*) {
    // Nothing here writes PostScript.
    return nullptr;
}

bool ZlibFlateStream::isBinary(bool) const {
    return str_->isBinary(true);
}

}  // namespace quillon
