#include "core/pdf/StreamPredictor.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/pdf/Object.h"

namespace quillon {

namespace {

// Colour components a pixel may have, as the rendering library counts them.
constexpr int kMaxColors = 32;
// The rows handed out at once fill about this many bytes (one row at least).
constexpr int64_t kBatchBytes = 16384;

}  // namespace

StreamPredictor::Params StreamPredictor::readParams(Object* decodeParms) {
    Params p;
    if (!decodeParms || !decodeParms->isDict()) return p;
    const auto take = [decodeParms](const char* key, int* into) {
        Object* v = decodeParms->dictGet(key);
        if (v->isInt()) *into = v->getInt();
    };
    take("Predictor", &p.predictor);
    take("Columns", &p.columns);
    take("Colors", &p.colors);
    take("BitsPerComponent", &p.bits);
    return p;
}

bool StreamPredictor::predicts(const Params& p) {
    if (p.predictor == 1) return false;
    if (p.columns <= 0 || p.colors <= 0 || p.bits <= 0 || p.colors > kMaxColors || p.bits > 16 ||
        p.columns >= INT_MAX / p.colors)
        return false;
    return p.columns * p.colors < (INT_MAX - 7) / p.bits;
}

StreamPredictor::StreamPredictor(const Params& params)
    : params_(params),
      pixelBytes_((params.colors * params.bits + 7) >> 3),
      rowBytes_((int64_t{params.columns} * params.colors * params.bits + 7) >> 3) {}

void StreamPredictor::reset() {
    // Whole rows fill the batch; a row longer than it is a batch of its own.
    const int64_t rows = std::max<int64_t>(kBatchBytes / rowBytes_, 1);
    rows_.assign(static_cast<size_t>(rows * rowBytes_), 0);
    above_.assign(static_cast<size_t>(rowBytes_), 0);
    gather_.clear();
    raw_ = rawEnd_ = nullptr;
    ended_ = false;
}

void StreamPredictor::release() {
    std::vector<unsigned char>().swap(rows_);
    std::vector<unsigned char>().swap(above_);
    std::vector<unsigned char>().swap(gather_);
    raw_ = rawEnd_ = nullptr;
    ended_ = true;
}

int StreamPredictor::rawByte(RawSource& source) {
    while (raw_ == rawEnd_) {
        const unsigned char* data = nullptr;
        const int n = source.pullRaw(&data);
        if (n <= 0) return -1;
        raw_ = data;
        rawEnd_ = data + n;
    }
    return *raw_++;
}

int64_t StreamPredictor::rawRow(RawSource& source, const unsigned char** data) {
    if (rawEnd_ - raw_ >= rowBytes_) {
        *data = raw_;
        raw_ += rowBytes_;
        return rowBytes_;
    }
    gather_.resize(static_cast<size_t>(rowBytes_));
    int64_t got = 0;
    while (got < rowBytes_) {
        if (raw_ == rawEnd_) {
            const unsigned char* piece = nullptr;
            const int n = source.pullRaw(&piece);
            if (n <= 0) break;
            raw_ = piece;
            rawEnd_ = piece + n;
        }
        const int64_t take = std::min<int64_t>(rowBytes_ - got, rawEnd_ - raw_);
        std::memcpy(gather_.data() + got, raw_, static_cast<size_t>(take));
        raw_ += take;
        got += take;
    }
    *data = gather_.data();
    return got;
}

int StreamPredictor::nextRows(RawSource& source, const unsigned char** data) {
    if (ended_ || rows_.empty()) return 0;
    const int64_t capacity = static_cast<int64_t>(rows_.size());
    unsigned char* out = rows_.data();
    int64_t made = 0;
    while (made + rowBytes_ <= capacity) {
        int type = params_.predictor;
        if (params_.predictor >= 10) {
            // Every PNG row names its own type, whatever the number above 10.
            type = rawByte(source);
            if (type < 0) {
                ended_ = true;
                break;
            }
            type += 10;
        }
        const unsigned char* raw = nullptr;
        const int64_t got = rawRow(source, &raw);
        // A row with none of its bytes is the end.
        if (got == 0) {
            ended_ = true;
            break;
        }
        const unsigned char* up = made > 0 ? out + made - rowBytes_ : above_.data();
        undoRow(type, raw, got, up, out + made);
        made += rowBytes_;
        if (got < rowBytes_) {
            ended_ = true;
            break;
        }
    }
    if (made == 0) return 0;
    std::memcpy(above_.data(), out + made - rowBytes_, static_cast<size_t>(rowBytes_));
    *data = out;
    return static_cast<int>(made);
}

void StreamPredictor::undoRow(int type, const unsigned char* raw, int64_t got,
                              const unsigned char* up, unsigned char* row) const {
    const int64_t left = pixelBytes_;
    // The first pixel has zeros to its left and above-left.
    const int64_t first = std::min(left, got);
    switch (type) {
        case 11:  // Sub
            std::memcpy(row, raw, static_cast<size_t>(first));
            for (int64_t i = first; i < got; ++i)
                row[i] = static_cast<unsigned char>(raw[i] + row[i - left]);
            break;
        case 12:  // Up
            for (int64_t i = 0; i < got; ++i) row[i] = static_cast<unsigned char>(raw[i] + up[i]);
            break;
        case 13:  // Average
            for (int64_t i = 0; i < first; ++i)
                row[i] = static_cast<unsigned char>(raw[i] + (up[i] >> 1));
            for (int64_t i = first; i < got; ++i)
                row[i] = static_cast<unsigned char>(raw[i] + ((row[i - left] + up[i]) >> 1));
            break;
        case 14:  // Paeth
            // With nothing to the left, Paeth picks the byte above.
            for (int64_t i = 0; i < first; ++i) row[i] = static_cast<unsigned char>(raw[i] + up[i]);
            for (int64_t i = first; i < got; ++i) {
                const int a = row[i - left];
                const int b = up[i];
                const int c = up[i - left];
                const int pa = std::abs(b - c);
                const int pb = std::abs(a - c);
                const int pc = std::abs(a + b - 2 * c);
                const int pick = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                row[i] = static_cast<unsigned char>(raw[i] + pick);
            }
            break;
        default:  // None, a type beyond Paeth, and data without row types
            std::memcpy(row, raw, static_cast<size_t>(got));
            break;
    }
    if (got < rowBytes_) std::memcpy(row + got, up + got, static_cast<size_t>(rowBytes_ - got));
    if (params_.predictor == 2) undoTiff(row);
}

void StreamPredictor::undoTiff(unsigned char* row) const {
    const int colors = params_.colors;
    const int bits = params_.bits;
    if (bits == 8) {
        for (int64_t i = colors; i < rowBytes_; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - colors]);
        return;
    }
    if (bits == 1 && colors == 1) {
        // Adding one bit is an exclusive or: each bit becomes the parity of
        // itself and every bit before it in the row, eight at a time.
        unsigned carry = 0;
        for (int64_t i = 0; i < rowBytes_; ++i) {
            unsigned c = row[i] ^ carry;
            c ^= c >> 1;
            c ^= c >> 2;
            c ^= c >> 4;
            carry = (c & 1) << 7;
            row[i] = static_cast<unsigned char>(c);
        }
        return;
    }
    // Components of any other size, packed: each summed with the one of its
    // colour in the pixel before, at its own width.
    unsigned sums[kMaxColors] = {};
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    uint64_t in = 0, out = 0;
    int inBits = 0, outBits = 0;
    int64_t from = 0, to = 0;
    for (int x = 0; x < params_.columns; ++x) {
        for (int k = 0; k < colors; ++k) {
            while (inBits < bits) {
                in = (in << 8) | row[from++];
                inBits += 8;
            }
            sums[k] = (sums[k] + static_cast<uint32_t>(in >> (inBits - bits))) & mask;
            inBits -= bits;
            out = (out << bits) | sums[k];
            outBits += bits;
            while (outBits >= 8) {
                row[to++] = static_cast<unsigned char>(out >> (outBits - 8));
                outBits -= 8;
            }
        }
    }
    // The bits that pad the row to a whole byte stay as they were.
    if (outBits > 0)
        row[to] = static_cast<unsigned char>((out << (8 - outBits)) |
                                             (in & ((uint64_t{1} << (8 - outBits)) - 1)));
}

}  // namespace quillon
