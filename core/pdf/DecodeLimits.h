#pragma once
// How much work one stream and one page may ask of the decoders and the
// drawing code. A few kilobytes of nested Flate data can inflate to
// gigabytes, and a page can draw one small appearance many thousand times:
// without bounds such a file holds the reader for minutes and all the memory
// it can get. The values are process-wide; the engine sets them from the
// settings store when it starts, and anything that decodes reads them here.

#include <cstdint>

namespace quillon {

struct DecodeLimits {
    // What one stream may decode to at most, whatever its encoded size.
    int64_t maxStreamBytes = int64_t{256} << 20;
    // ... and at most this many bytes per encoded byte. One Flate stage
    // cannot exceed about 1032 to 1, so only stacked or hostile encodings
    // reach it.
    int64_t maxStreamRatio = 1100;
    // Decoded bytes of all streams that one page draws (a stream drawn twice
    // counts twice).
    int64_t maxPageBytes = int64_t{512} << 20;
    // Drawing operations of one page; an annotation counts as
    // kAnnotationOperations of them.
    int64_t maxPageOperations = 10000000;

    // A stream whose encoded form is this small may always decode to this
    // much, whatever the ratio.
    static constexpr int64_t kRatioFloor = int64_t{1} << 20;
    static constexpr int64_t kAnnotationOperations = 1000;
};

DecodeLimits decodeLimits();
// Values of 0 or less keep the current value.
void setDecodeLimits(const DecodeLimits& limits);

// What a stream whose encoded data is `encodedLength` bytes may decode to.
int64_t streamDecodeBound(int64_t encodedLength);

}  // namespace quillon
