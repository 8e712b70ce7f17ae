#include "document/poppler/Jbig2Segments.h"

#include <algorithm>
#include <climits>

#include "core/base/CheckedInt.h"
#include "core/pdf/DecodeLimits.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"

namespace quillon {

namespace {

// Encoded data read for its headers, at most: segment headers are a few
// bytes each, and no sound image has this much coded data.
constexpr int64_t kMaxHeaderRead = int64_t{64} << 20;

// The encoded bytes of a stream, read through a copy so its own reading is
// not disturbed; within its stream bound and kMaxHeaderRead.
std::string readWhole(Stream* stream) {
    std::string out;
    if (!stream) return out;
    Retained<Stream> copy(stream->copy(nullptr));
    Stream* reader = copy ? copy.get() : stream;
    reader->reset();
    const int64_t bound = std::min(streamDecodeBound(reader->getLength()), kMaxHeaderRead);
    char block[1 << 14];
    int got = 0;
    while (static_cast<int64_t>(out.size()) < bound &&
           reader->readBlock(block, sizeof block, &got) > 0 && got > 0)
        out.append(block, static_cast<size_t>(got));
    if (copy) copy->close();
    return out;
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Segment types that start with a region's width, height, x and y: text,
// halftone, generic and refinement regions, intermediate and immediate.
bool isRegion(unsigned type) {
    switch (type) {
        case 4:
        case 6:
        case 7:
        case 20:
        case 22:
        case 23:
        case 36:
        case 38:
        case 39:
        case 40:
        case 42:
        case 43:
            return true;
        default:
            return false;
    }
}

}  // namespace

int64_t jbig2DeclaredBytes(const std::string& data) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    int64_t total = 0;
    auto add = [&total](uint64_t width, uint64_t height) {
        const uint64_t bytes = (width + 7) / 8 * height;
        const int64_t capped = bytes > static_cast<uint64_t>(INT64_MAX / 4)
                                   ? INT64_MAX / 4
                                   : static_cast<int64_t>(bytes);
        if (!checkedAdd(total, capped, &total)) total = INT64_MAX / 2;
    };
    uint64_t stripedWidth = 0, stripedHeight = 0;
    bool striped = false;
    size_t at = 0;
    while (n - at >= 6) {
        const uint32_t number = be32(p + at);
        const unsigned flags = p[at + 4];
        const unsigned type = flags & 0x3f;
        at += 5;
        // Referred-to segments: a count of up to 4 in the top bits, or 7
        // there and the count in four bytes, followed by its retain bits.
        uint64_t referred = p[at] >> 5;
        if (referred == 7) {
            if (n - at < 4) break;
            referred = be32(p + at) & 0x1fffffff;
            at += 4 + (referred + 8) / 8;
        } else {
            at += 1;
        }
        const uint64_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        const uint64_t skip = referred * numberSize + ((flags & 0x40) ? 4 : 1);
        if (at > n || skip > n - at || n - at - skip < 4) break;
        at += skip;
        const uint32_t length = be32(p + at);
        at += 4;
        const unsigned char* body = p + at;
        const size_t left = n - at;
        if (type == 48 && left >= 8) {
            // Page information: width, height; a height of all ones is a
            // striped page, as high as its stripes and regions reach.
            const uint32_t width = be32(body), height = be32(body + 4);
            if (height == 0xffffffffu) {
                striped = true;
                stripedWidth = std::max<uint64_t>(stripedWidth, width);
            } else {
                add(width, height);
            }
        } else if (type == 50 && left >= 4) {
            stripedHeight = std::max<uint64_t>(stripedHeight, uint64_t{be32(body)} + 1);
        } else if (isRegion(type) && left >= 16) {
            const uint32_t width = be32(body), height = be32(body + 4), y = be32(body + 12);
            add(width, height);
            stripedHeight = std::max<uint64_t>(stripedHeight, uint64_t{y} + height);
        }
        // Data of unknown length ends only where a decoder finds its end.
        if (length == 0xffffffffu || length > n - at) break;
        at += length;
    }
    if (striped) add(stripedWidth, stripedHeight);
    return total;
}

int64_t jbig2DeclaredBytes(Stream* input, Object* params) {
    int64_t total = jbig2DeclaredBytes(readWhole(input));
    Object* globals =
        params && params->isDict() ? params->dictGet("JBIG2Globals") : Object::setNull(nullptr);
    if (globals->isStream() &&
        !checkedAdd(total, jbig2DeclaredBytes(readWhole(globals->getStream())), &total))
        total = INT64_MAX / 2;
    return total;
}

}  // namespace quillon
