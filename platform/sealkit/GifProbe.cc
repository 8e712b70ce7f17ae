/*
 * Walks a GIF's blocks with a bounded byte Reader to check that the file is whole and within the
 * size limits, without decoding any pixels. The header and screen descriptor are read first, then
 * a global colour table if present. Extensions are skipped sub-block by sub-block, and images are
 * checked against the screen, until the trailer is reached.
 */
#include "platform/sealkit/GifProbe.h"

#include <cstdint>

namespace quillon {

namespace {

// Every read checks the bytes that remain, so a short file fails the read instead of reading past
// the end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool byte(unsigned* out) {
        if (pos_ >= bytes_.size()) return false;
        *out = static_cast<unsigned char>(bytes_[pos_++]);
        return true;
    }
    bool word(unsigned* out) {
        unsigned lo = 0, hi = 0;
        if (!byte(&lo) || !byte(&hi)) return false;
        *out = lo | (hi << 8);
        return true;
    }
    bool skip(size_t n) {
        // This form of the bound cannot overflow, because pos_ never passes the size of bytes_.
        if (n > bytes_.size() - pos_) return false;
        pos_ += n;
        return true;
    }
    // Data sub-blocks up to and including the empty one.
    bool skipSubBlocks() {
        for (;;) {
            unsigned n = 0;
            if (!byte(&n)) return false;
            if (n == 0) return true;
            if (!skip(n)) return false;
        }
    }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

}  // namespace

bool probeGif(std::string_view bytes, GifInfo* info, int maxSide) {
    *info = GifInfo{};
    if (bytes.size() > kMaxSealPictureBytes || bytes.size() < 6) return false;
    if (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a") return false;
    Reader r(bytes.substr(6));
    unsigned width = 0, height = 0, packed = 0;
    // The two skipped bytes come after the packed flags and are not needed for the check.
    if (!r.word(&width) || !r.word(&height) || !r.byte(&packed) || !r.skip(2)) return false;
    if (width == 0 || height == 0 || width > static_cast<unsigned>(maxSide) ||
        height > static_cast<unsigned>(maxSide)) {
        return false;
    }
    if (packed & 0x80) {
        // A table has 2^(n+1) entries of 3 bytes each. With the low bits at 7 the skip is 3u << 8
        // = 768 bytes.
        if (!r.skip(3u << ((packed & 7) + 1))) return false;
    }
    int frames = 0;
    for (;;) {
        unsigned kind = 0;
        if (!r.byte(&kind)) return false;  // no trailer
        if (kind == 0x3B) break;
        if (kind == 0x21) {
            unsigned label = 0;
            if (!r.byte(&label) || !r.skipSubBlocks()) return false;
        } else if (kind == 0x2C) {
            unsigned left = 0, top = 0, w = 0, h = 0, flags = 0, codeSize = 0;
            if (!r.word(&left) || !r.word(&top) || !r.word(&w) || !r.word(&h) || !r.byte(&flags)) {
                return false;
            }
            // The values are at most 65535, so these unsigned sums cannot wrap.
            if (w == 0 || h == 0 || left + w > width || top + h > height) return false;
            if (flags & 0x80) {
                if (!r.skip(3u << ((flags & 7) + 1))) return false;
            }
            // LZW starts from 2 to 8 bit codes (GIF's colour depths).
            if (!r.byte(&codeSize) || codeSize < 2 || codeSize > 8) return false;
            if (!r.skipSubBlocks()) return false;
            // The count of images is capped so a file cannot hold an unbounded run of tiny frames.
            if (++frames > 1024) return false;
        } else {
            return false;
        }
    }
    if (frames == 0) return false;
    info->width = static_cast<int>(width);
    info->height = static_cast<int>(height);
    info->frames = frames;
    return true;
}

}  // namespace quillon
