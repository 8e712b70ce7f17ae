#include "document/poppler/ZlibFlateStream.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// clang-format off
#include <Dict.h>
#include <GfxState.h>
// clang-format on

namespace quillon {

namespace {

// The two header bytes as the library checks them, and no more (the window
// size they name is not looked at).
bool headerOk(int cmf, int flg) {
    return (cmf & 0x0f) == 0x08 && ((cmf << 8) + flg) % 31 == 0 && !(flg & 0x20);
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
// Each thread's decompressor, made on first use (a few kilobytes of tables).
thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> tDecompressor;

}  // namespace

::Stream* ZlibFlateStream::make(::Stream* input, ::Dict* dict) {
    // The library reads each parameter only when it is an integer, and
    // otherwise keeps its default.
    ::Object params = dict->lookup("DecodeParms");
    const auto param = [&params](const char* key, int fallback) {
        if (!params.isDict()) return fallback;
        ::Object value = params.dictLookup(key);
        return value.isInt() ? value.getInt() : fallback;
    };
    const int predictor = param("Predictor", 1);
    if (inflatesOnly(predictor)) return new ZlibFlateStream(input);
    // From 10 up the library reads every row's own PNG type, whatever the
    // number.
    if (predictor >= 10) {
        const RowLayout layout =
            rowLayout(param("Columns", 1), param("Colors", 1), param("BitsPerComponent", 8));
        if (layout.length > 0) return new ZlibFlateStream(input, layout);
    }
    return input->addFilters(dict);
}

ZlibFlateStream::RowLayout ZlibFlateStream::rowLayout(int columns, int colors,
                                                      int bitsPerComponent) {
    // The library's checks: where they fail its decoder inflates without a
    // predictor.
    if (columns <= 0 || colors <= 0 || bitsPerComponent <= 0 || colors > gfxColorMaxComps ||
        bitsPerComponent > 16 || columns >= INT_MAX / colors)
        return {};
    const int values = columns * colors;
    if (values >= (INT_MAX - 7) / bitsPerComponent) return {};
    const RowLayout layout{(colors * bitsPerComponent + 7) >> 3,
                           (values * bitsPerComponent + 7) >> 3};
    if (static_cast<int64_t>(layout.pixelBytes) + layout.length > kMaxRow) return {};
    return layout;
}

ZlibFlateStream::ZlibFlateStream(::Stream* str) : str_(str) {}

ZlibFlateStream::ZlibFlateStream(::Stream* str, RowLayout layout)
    : str_(str),
      layout_(layout),
      row_(static_cast<size_t>(layout.pixelBytes + layout.length)),
      above_(row_.size()),
      rowPos_(static_cast<int>(row_.size())) {}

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
    // The rows start from zeros on every reading, as in a decoder made
    // afresh. (The library's own carries its last row across a reset; the
    // filter stage makes it anew for every reading.)
    std::fill(row_.begin(), row_.end(), 0);
    std::fill(above_.begin(), above_.end(), 0);
    rowPos_ = static_cast<int>(row_.size());

    // The zlib header is checked here, and the rest is inflated as raw data:
    // the checksum at the end is not checked.
    const int cmf = str_->getChar();
    const int flg = str_->getChar();
    if (cmf == EOF || flg == EOF || !headerOk(cmf, flg)) return;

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

int64_t ZlibFlateStream::inflateWhole(const unsigned char* data, size_t length,
                                      const DecodeRoom& room, int64_t bound) {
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
        // the decoders treat apart, or written with a wrong checksum) is
        // read through the stage, as it always was.
        const size_t at = 2 + used;
        if (length - at < 4) return -1;
        const uint32_t stored = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                                (uint32_t{data[at + 2]} << 8) | uint32_t{data[at + 3]};
        if (libdeflate_adler32(1, out, got) != stored) return -1;
        return static_cast<int64_t>(got);
    }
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

bool ZlibFlateStream::nextRow() {
    const int type = getRawChar();
    if (type == EOF) return false;
    const int left = layout_.pixelBytes;
    const int length = layout_.length;
    std::swap(row_, above_);
    unsigned char* row = row_.data();
    const unsigned char* up = above_.data();
    // The row's bytes are read where zlib put them when they are all there
    // (rows of cross-reference streams are a few bytes each), else gathered
    // into the row first.
    const unsigned char* in = out_ + pos_;
    int end = left + length;
    if (len_ - pos_ >= length) {
        pos_ += length;
    } else {
        end = left + rawChars(length, row + left);
        in = row + left;
        // A row with none of its bytes is the end. One cut short is read
        // out whole, the rest of it as the row above it was.
        if (end == left) {
            std::swap(row_, above_);
            return false;
        }
        std::memcpy(row + end, up + end, row_.size() - static_cast<size_t>(end));
    }
    // Row types beyond Paeth are read as None, as the library reads them.
    switch (type) {
        case 1:  // Sub
            for (int i = left; i < end; ++i)
                row[i] = static_cast<unsigned char>(in[i - left] + row[i - left]);
            break;
        case 2:  // Up
            for (int i = left; i < end; ++i)
                row[i] = static_cast<unsigned char>(in[i - left] + up[i]);
            break;
        case 3:  // Average
            for (int i = left; i < end; ++i)
                row[i] = static_cast<unsigned char>(in[i - left] + ((row[i - left] + up[i]) >> 1));
            break;
        case 4:  // Paeth
            for (int i = left; i < end; ++i) {
                const int a = row[i - left];
                const int b = up[i];
                const int c = up[i - left];
                const int pa = std::abs(b - c);
                const int pb = std::abs(a - c);
                const int pc = std::abs(a + b - 2 * c);
                const int pick = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                row[i] = static_cast<unsigned char>(in[i - left] + pick);
            }
            break;
        default:
            if (in != row + left) std::memcpy(row + left, in, static_cast<size_t>(length));
            break;
    }
    rowPos_ = left;
    return true;
}

int ZlibFlateStream::getChar() {
    if (row_.empty()) return getRawChar();
    if (rowPos_ == static_cast<int>(row_.size()) && !nextRow()) return EOF;
    return row_[static_cast<size_t>(rowPos_++)];
}

int ZlibFlateStream::lookChar() {
    if (row_.empty()) {
        if (pos_ == len_ && !fill()) return EOF;
        return out_[pos_];
    }
    if (rowPos_ == static_cast<int>(row_.size()) && !nextRow()) return EOF;
    return row_[static_cast<size_t>(rowPos_)];
}

int ZlibFlateStream::getChars(int nChars, unsigned char* buffer) {
    if (row_.empty()) return rawChars(nChars, buffer);
    const int size = static_cast<int>(row_.size());
    int n = 0;
    while (n < nChars) {
        if (rowPos_ == size && !nextRow()) break;
        const int take = std::min(nChars - n, size - rowPos_);
        std::memcpy(buffer + n, row_.data() + rowPos_, static_cast<size_t>(take));
        rowPos_ += take;
        n += take;
    }
    return n;
}

GooString* ZlibFlateStream::getPSFilter(int, const char*) {
    // Nothing here writes PostScript.
    return nullptr;
}

bool ZlibFlateStream::isBinary(bool) const {
    return str_->isBinary(true);
}

}  // namespace quillon
